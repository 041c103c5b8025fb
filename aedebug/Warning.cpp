#include "Warning.h"

void CWarning::Add(UINT nID, LPCSTR pszInsert, DWORD dwError)
{
    m_bAdded = TRUE;
    CString strFormat;
    CString strSentence;
    if (strFormat.LoadString(nID) && strSentence.FormatMessage(strFormat, pszInsert))
        Append(strSentence, "\n\n");
    // Windows' words go on the line under the sentence.
    CString strWindows;
    if (dwError != ERROR_SUCCESS && strWindows.FormatSystemMessage(dwError))
        Append(strWindows, "\n");
}

void CWarning::Append(LPCSTR pszText, LPCSTR pszSeparator)
{
    if (m_strText.IsEmpty() || m_strText.Append(pszSeparator))
        m_strText.Append(pszText);
}

void CWarning::Show(const CWnd& wnd) const
{
    if (!m_bAdded)
        return;
    // Without memory for the words, the sound at least tells that something
    // went wrong.
    if (m_strText.IsEmpty())
        ::MessageBeep(MB_ICONWARNING);
    else
        wnd.MessageBox(m_strText, NULL, MB_OK | MB_ICONWARNING);
}
