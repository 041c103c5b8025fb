#include "String.h"

#include "ModuleState.h"

#include <cstdarg>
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

BOOL CString::Append(LPCSTR psz)
{
    const size_t cbAdd = strlen(psz);
    if (cbAdd == 0)
        return TRUE;
    LPSTR pszNew = static_cast<LPSTR>(realloc(m_pszData, static_cast<size_t>(m_nLength) + cbAdd + 1));
    if (pszNew == NULL)
        return FALSE;
    memcpy(pszNew + m_nLength, psz, cbAdd + 1);
    m_pszData = pszNew;
    m_nLength += static_cast<int>(cbAdd);
    return TRUE;
}

BOOL CString::TakeLocal(LPSTR pszLocal, BOOL bFormatted)
{
    const BOOL bCopied = bFormatted && pszLocal != NULL && SetString(pszLocal);
    if (pszLocal != NULL)
        ::LocalFree(pszLocal);
    if (!bCopied)
        Empty();
    return bCopied;
}

BOOL CString::FormatMessage(LPCSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    LPSTR pszLocal = NULL;
    const DWORD cch = ::FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER, pszFormat, 0, 0,
                                       reinterpret_cast<LPSTR>(&pszLocal), 0, &args);
    va_end(args);
    return TakeLocal(pszLocal, cch != 0);
}

BOOL CString::FormatSystemMessage(DWORD dwError)
{
    LPSTR pszLocal = NULL;
    DWORD cch =
        ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                         NULL, dwError, 0, reinterpret_cast<LPSTR>(&pszLocal), 0, NULL);
    // Windows ends its descriptions with a line end.
    while (cch > 0 && (pszLocal[cch - 1] == '\r' || pszLocal[cch - 1] == '\n' || pszLocal[cch - 1] == ' '))
        pszLocal[--cch] = '\0';
    return TakeLocal(pszLocal, cch != 0);
}

int CString::CompareNoCase(LPCSTR psz) const
{
    return _mbsicmp(reinterpret_cast<const unsigned char*>(static_cast<LPCSTR>(*this)),
                    reinterpret_cast<const unsigned char*>(psz));
}
