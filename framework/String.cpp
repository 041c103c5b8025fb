#include "String.h"

#include "WinApp.h"

#include <cstring>
#include <mbstring.h>

BOOL CString::LoadString(UINT nID)
{
    // LoadStringA truncates silently, so grow until the text fits with room
    // to spare. A string table entry holds at most 65535 characters.
    for (int cch = 256; cch <= 65536; cch *= 2)
    {
        m_str.assign(static_cast<size_t>(cch), '\0');
        const int nLen = ::LoadStringA(AfxGetResourceHandle(), nID, &m_str[0], cch);
        if (nLen < cch - 1)
        {
            m_str.resize(static_cast<size_t>(nLen > 0 ? nLen : 0));
            return nLen > 0;
        }
    }
    m_str.clear();
    return FALSE;
}

LPSTR CString::GetBuffer(int nMinBufLength)
{
    if (nMinBufLength > GetLength())
        m_str.resize(static_cast<size_t>(nMinBufLength));
    return &m_str[0];
}

void CString::ReleaseBuffer()
{
    m_str.resize(strlen(m_str.c_str()));
}

int CString::CompareNoCase(LPCSTR psz) const
{
    return _mbsicmp(reinterpret_cast<const unsigned char*>(m_str.c_str()),
                    reinterpret_cast<const unsigned char*>(psz));
}
