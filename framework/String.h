#pragma once

#include <windows.h>

// 8-bit text in the system's ANSI code page, kept in a block of the C
// run-time's heap. When memory runs out the text is left empty and the
// operation that needed the memory answers FALSE; nothing is thrown.
class CString
{
public:
    CString() = default;
    ~CString();

    CString(const CString&) = delete;
    CString& operator=(const CString&) = delete;

    CString& operator=(LPCSTR psz)
    {
        SetString(psz);
        return *this;
    }
    // FALSE when the copy could not be made; the text is then empty.
    BOOL SetString(LPCSTR psz);

    // Loads from the framework's resource module; a missing string, or one
    // there is no memory for, leaves the text empty and answers FALSE.
    BOOL LoadString(UINT nID);

    int GetLength() const { return m_nLength; }
    BOOL IsEmpty() const { return m_nLength == 0; }
    operator LPCSTR() const { return m_pszData != NULL ? m_pszData : ""; }

    // Byte for byte.
    int Compare(LPCSTR psz) const;
    // Case-insensitive, as multibyte text of the C run-time's code page.
    int CompareNoCase(LPCSTR psz) const;

private:
    void Empty();

    LPSTR m_pszData = NULL;
    int m_nLength = 0;
};
