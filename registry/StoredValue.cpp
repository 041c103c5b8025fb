#include "StoredValue.h"

#include <cstdlib>
#include <cstring>

CStoredValue::~CStoredValue()
{
    Release();
}

void CStoredValue::Release()
{
    free(m_pData);
    m_pData = NULL;
    m_cbData = 0;
    m_dwType = REG_NONE;
    m_bExists = FALSE;
    m_bKept = FALSE;
    m_dwError = ERROR_SUCCESS;
}

BOOL CStoredValue::Keep(CRegistryKey& key)
{
    Release();
    // Another program may make the value longer between the two reads.
    for (int nTry = 0; nTry < 3; ++nTry)
    {
        const LONG nSize = key.QueryStored(NULL, 0);
        if (nSize < 0 && key.GetError() == ERROR_FILE_NOT_FOUND)
        {
            m_bKept = TRUE;
            return TRUE;
        }
        // A read with no key held answers 0 as well.
        if (nSize < 0 || (nSize == 0 && key.GetError() != ERROR_SUCCESS))
        {
            m_dwError = key.GetError();
            return FALSE;
        }
        const DWORD cbSize = static_cast<DWORD>(nSize);
        // Room for a character after the data: see PutBack.
        BYTE* pData = static_cast<BYTE*>(malloc(cbSize + sizeof(WCHAR)));
        if (pData == NULL)
        {
            m_dwError = kOutOfMemory;
            return FALSE;
        }
        const LONG nRead = key.QueryStored(pData, cbSize);
        if (nRead >= 0)
        {
            // Given text whose last character is not zero, Windows stores a
            // character more when the one after the data is zero, taking it
            // for a forgotten terminator: one that is not keeps the size.
            memset(pData + nRead, 0xFF, sizeof(WCHAR));
            m_pData = pData;
            m_cbData = static_cast<DWORD>(nRead);
            m_dwType = key.GetType();
            m_bExists = TRUE;
            m_bKept = TRUE;
            return TRUE;
        }
        free(pData);
        m_dwError = key.GetError();
        if (m_dwError != ERROR_MORE_DATA)
            return FALSE;
    }
    // No refusal: Windows' words ("More data is available") would mislead.
    m_dwError = kKeptChanging;
    return FALSE;
}

BOOL CStoredValue::PutBack(CRegistryKey& key) const
{
    if (!m_bKept || !m_bExists)
        return FALSE;
    return key.SetStored(m_pData, m_cbData, m_dwType);
}
