#pragma once

#include <windows.h>

// One registry key, held for the span of one operation: a predefined root or
// a key opened below it, the path opened last and the value name in use.
// Every outcome is a result; nothing is shown, thrown or kept of the
// platform's error codes.
class CRegistryKey
{
public:
    CRegistryKey();
    ~CRegistryKey();

    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    BOOL SetRoot(HKEY hRoot);
    BOOL OpenSubKey(LPCSTR pszSubKey);
    BOOL Reopen();
    void SetValueName(LPCSTR pszValueName);
    BOOL EnumValueName(LONG nIndex, LPSTR pszName, DWORD cchName);

    // 0 when no key is held, -1 when the read failed, otherwise the number of
    // bytes stored. After -1 the buffer's content is undefined.
    LONG QueryValue(LPBYTE pData, DWORD cbData);
    BOOL SetValue(const BYTE* pData, DWORD cbData);
    LONG ReadString(LPBYTE pData, DWORD cbData);
    BOOL WriteString(LPCSTR pszText);
    void Close();

    // The type that the last successful read reported, or the one the next
    // write uses.
    DWORD GetType() const { return m_dwType; }

    // TRUE when the text of the named value is exactly representable in the
    // ANSI code page. The registry keeps text in Unicode: a character that
    // the code page lacks comes back from the ANSI functions as '?', and
    // writing that back would store a different text.
    BOOL IsAnsiExact();

private:
    static const int kMaxText = 261;
    static BOOL ReplaceText(LPSTR& pszField, LPCSTR pszText);

    HKEY m_hKey;
    DWORD m_dwType;
    LPSTR m_pszValueName;
    LPSTR m_pszSubKey;
    // Set when the copy of a value name could not be made: reads and writes
    // then fail rather than address the unnamed default value.
    BOOL m_bValueNameLost;
    // Set when the copy of a path could not be made: opening then fails
    // rather than open the held key itself.
    BOOL m_bSubKeyLost;
};
