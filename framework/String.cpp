/*
 * Owns at most one malloc block, with NULL standing for empty text. SetString and LoadString fill
 * a fresh block and hand it over only on success, while the comparisons read through the LPCSTR
 * conversion, which never yields NULL.
 */
#include "String.h"

#include "ModuleState.h"

#include <cstdlib>
#include <cstring>
#include <mbstring.h>

CString::~CString()
{
    free(m_pszData);
}

void CString::Empty()
{
    free(m_pszData);
    m_pszData = NULL;
    m_nLength = 0;
}

BOOL CString::SetString(LPCSTR psz)
{
    if (*psz == '\0')
    {
        Empty();
        return TRUE;
    }
    const size_t cb = strlen(psz) + 1;
    LPSTR pszCopy = static_cast<LPSTR>(malloc(cb));
    if (pszCopy != NULL)
        memcpy(pszCopy, psz, cb);
    // Freed only after the copy is made, because psz may point into this object's own text.
    Empty();
    if (pszCopy == NULL)
        return FALSE;
    m_pszData = pszCopy;
    m_nLength = static_cast<int>(cb - 1);
    return TRUE;
}

BOOL CString::LoadString(UINT nID)
{
    Empty();
    // LoadStringA truncates silently, so grow until the text fits with room
    // to spare. A string table entry holds at most 65535 characters.
    for (int cch = 256; cch <= 65536; cch *= 2)
    {
        LPSTR pszBuffer = static_cast<LPSTR>(malloc(static_cast<size_t>(cch)));
        if (pszBuffer == NULL)
            return FALSE;
        const int nLen = ::LoadStringA(AfxGetResourceHandle(), nID, pszBuffer, cch);
        // An answer of cch - 1 can mean cut or exact text, so 255 from the first buffer tries
        // again with 512.
        if (nLen < cch - 1)
        {
            if (nLen <= 0)
            {
                free(pszBuffer);
                return FALSE;
            }
            m_pszData = pszBuffer;
            m_nLength = nLen;
            return TRUE;
        }
        free(pszBuffer);
    }
    return FALSE;
}

int CString::Compare(LPCSTR psz) const
{
    return strcmp(*this, psz);
}

int CString::CompareNoCase(LPCSTR psz) const
{
    return _mbsicmp(reinterpret_cast<const unsigned char*>(static_cast<LPCSTR>(*this)),
                    reinterpret_cast<const unsigned char*>(psz));
}
