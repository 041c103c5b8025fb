#include "CurrentDebugger.h"

#include "RowData.h"
#include "registry/RegistryKey.h"

BOOL CCurrentDebugger::Set(LPCSTR pszText, DWORD dwType)
{
    const bool bText = IsTextType(dwType);
    m_bKnown = bText && m_strText.SetString(pszText);
    m_dwReadError = bText && !m_bKnown ? kOutOfMemory : ERROR_SUCCESS;
    if (!m_bKnown)
        m_strText.SetString("");
    m_dwType = m_bKnown ? dwType : REG_NONE;
    return m_bKnown;
}

void CCurrentDebugger::SetNone()
{
    m_strText.SetString("");
    m_dwType = REG_NONE;
    m_bKnown = TRUE;
    m_dwReadError = ERROR_SUCCESS;
}

void CCurrentDebugger::SetNotRead(DWORD dwError)
{
    m_strText.SetString("");
    m_dwType = REG_NONE;
    m_bKnown = FALSE;
    m_dwReadError = dwError;
}

BOOL CCurrentDebugger::IsSameAs(LPCSTR pszText, DWORD dwType) const
{
    return m_bKnown && m_strText.Compare(pszText) == 0 && (m_strText.IsEmpty() || m_dwType == dwType);
}

BOOL CCurrentDebugger::IsStill(BOOL bRead, LPCSTR pszText, DWORD dwType, BOOL bAbsent) const
{
    if (!m_bKnown)
        return FALSE;
    if (bRead)
        return m_dwType == dwType && m_strText.Compare(pszText) == 0;
    // An empty "Debugger" deleted since then still matches, whatever type was remembered.
    return m_strText.IsEmpty() && bAbsent;
}
