#pragma once

#include <windows.h>

// Reasons of the program's own, besides Windows' error codes: bit 29 marks
// a code as an application's, never the system's, and Windows has no words
// for them. The program's memory ran out (a copy of a name could not be
// made); a value kept changing while it was read.
const DWORD kOutOfMemory = APPLICATION_ERROR_MASK | ERROR_NOT_ENOUGH_MEMORY;
const DWORD kKeptChanging = APPLICATION_ERROR_MASK | ERROR_MORE_DATA;
// Not a refusal: a value name holds a zero character, which ends a name for
// every function that takes one, so no value can be read by it.
const DWORD kNameHoldsZero = APPLICATION_ERROR_MASK | ERROR_INVALID_NAME;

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
    // Opens the path below the held key with the access asked for; Reopen
    // asks for the same.
    BOOL OpenSubKey(LPCSTR pszSubKey, REGSAM samDesired = KEY_ALL_ACCESS);
    BOOL Reopen();
    void SetValueName(LPCSTR pszValueName);
    // The name of the value at nIndex, as text of the ANSI code page of at
    // most cchName bytes with its zero: FALSE past the last value, and with
    // ERROR_MORE_DATA for a longer name. A name that no value can be read by
    // is stored as the code page shows it, and GetError tells why: with
    // question marks for the characters that the code page lacks,
    // ERROR_NO_UNICODE_TRANSLATION; with "\0" for a zero character inside
    // it, kNameHoldsZero, and cut at a whole character and ended with "..."
    // when that does not fit. Otherwise GetError answers ERROR_SUCCESS.
    BOOL EnumValueName(LONG nIndex, LPSTR pszName, DWORD cchName);

    // The value's data as Windows' ANSI functions answer them: text in the
    // code page, where a character that it lacks comes back as '?' or a
    // look-alike. Nothing that is written back, or decides what is, goes
    // through this read.
    //
    // 0 when no key is held, -1 when the read failed, otherwise the number of
    // bytes stored. After -1 the buffer's content is undefined. Without a
    // buffer (NULL, 0) it answers the size and type of the value all the same.
    LONG QueryValue(LPBYTE pData, DWORD cbData);
    BOOL SetValue(const BYTE* pData, DWORD cbData);
    BOOL WriteString(LPCSTR pszText);
    // Text with its zero byte, as REG_SZ or REG_EXPAND_SZ.
    BOOL WriteText(LPCSTR pszText, DWORD dwType);
    // A REG_DWORD.
    BOOL WriteNumber(DWORD dwValue);
    // TRUE only when Windows answers that the named value does not exist;
    // FALSE when it exists, and when that cannot be told: no key held, a
    // name that could not be copied, or any other refusal.
    BOOL IsValueAbsent();

    // The value as the registry stores it: text in Unicode, exactly.
    //
    // A REG_SZ or REG_EXPAND_SZ value as text of the ANSI code page, in one
    // fetch, converted here exactly or not at all: writing back what the
    // ANSI functions make of a character that the code page lacks would
    // store another command line. Answers as QueryValue does, the bytes
    // stored in pszText (its zero byte only if the value holds one), or -1
    // when the value is missing, of another type, not exact in the code
    // page, or longer than cbText, which is at most 260 bytes.
    LONG ReadStoredText(LPSTR pszText, DWORD cbText);
    // The value's bytes whatever its type. Answers as QueryValue does;
    // without a buffer (NULL, 0) it answers the size all the same.
    LONG QueryStored(LPBYTE pData, DWORD cbData);
    // Writes data stored so, with that type.
    BOOL SetStored(const BYTE* pData, DWORD cbData, DWORD dwType);
    void Close();

    // The type that the last successful read reported, or the one the next
    // write uses.
    DWORD GetType() const { return m_dwType; }

    // Windows' answer to the last call that the object made for an open, a
    // read or a write: ERROR_SUCCESS, or why it was refused. When the object
    // refused by itself, the reason it gives: ERROR_INVALID_HANDLE with no
    // key held, kOutOfMemory when a name could not be copied.
    DWORD GetError() const { return m_dwError; }

private:
    static BOOL ReplaceText(LPSTR& pszField, LPCSTR pszText);
    // The cchWide characters of a name as the code page shows them, in at
    // most cbName bytes with a zero; one that holds a zero character is cut
    // when it does not fit, if the room leaves space for "...". FALSE, with
    // the reason for GetLastError, when they do not fit. Tells whether the
    // code page lacks a character and whether a zero character is among
    // them.
    static BOOL ShowName(LPWSTR pszWide, int cchWide, LPSTR pszName, int cbName, BOOL& bLacked, BOOL& bZero);
    // Those characters shown in at most cbRoom bytes, no zero byte added:
    // the bytes written, or -1 with the reason for GetLastError when they do
    // not fit; with bCut, as many whole characters as fit.
    static int ShowCharacters(LPCWSTR pszWide, int cchWide, LPSTR pszName, int cbRoom, BOOL bCut, bool bUtf8,
                              BOOL& bLacked);
    // Keep Windows' answer in m_dwError; both answer whether it succeeded.
    BOOL Refused(DWORD dwError);
    BOOL Succeeded(LONG nResult);
    // FALSE, with the reason kept, when no key is held or the value's name
    // was lost.
    BOOL CanAddress();
    // For the reads: FALSE, with their answer in nAnswer, when no key is
    // held (0) or the value cannot be addressed (-1).
    BOOL CanRead(LONG& nAnswer);
    // The value's name as Unicode, for the functions that keep text as the
    // registry stores it; FALSE, with the reason kept, when it cannot be.
    BOOL GetWideValueName(LPWSTR pszName, int cchName);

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
    DWORD m_dwAccess;
    DWORD m_dwError;
};
