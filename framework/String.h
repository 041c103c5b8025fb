#pragma once

#include <windows.h>

#include <string>

// 8-bit text in the system's ANSI code page.
class CString
{
public:
    CString() = default;
    CString(LPCSTR psz) : m_str(psz) {}

    CString& operator=(LPCSTR psz)
    {
        m_str = psz;
        return *this;
    }

    // Loads from the framework's resource module; a missing string leaves the
    // text empty and answers FALSE.
    BOOL LoadString(UINT nID);

    int GetLength() const { return static_cast<int>(m_str.size()); }
    BOOL IsEmpty() const { return m_str.empty(); }
    operator LPCSTR() const { return m_str.c_str(); }

    // Writable room for at least nMinBufLength characters and the zero byte;
    // ReleaseBuffer takes the length back from the zero byte.
    LPSTR GetBuffer(int nMinBufLength);
    void ReleaseBuffer();

    // Case-insensitive, as multibyte text of the C run-time's code page.
    int CompareNoCase(LPCSTR psz) const;

private:
    std::string m_str;
};
