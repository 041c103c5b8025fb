#include "Warning.h"

void CWarning::Add(UINT nID, LPCSTR pszInsert, DWORD dwError)
{
    m_bAdded = TRUE;
    char szFormat[512];
    if (::LoadStringA(AfxGetResourceHandle(), nID, szFormat, sizeof szFormat) > 0)
    {
        // The insert is a value's name, which may hold a '%': FormatMessage
        // puts it in as it is, and reads no format in it.
        const DWORD_PTR args[] = { reinterpret_cast<DWORD_PTR>(pszInsert) };
        char szSentence[1024];
        if (::FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, szFormat, 0, 0, szSentence,
                             sizeof szSentence, reinterpret_cast<va_list*>(const_cast<DWORD_PTR*>(args))) > 0)
            Append("\n\n", szSentence);
    }
    if (dwError == ERROR_SUCCESS)
        return;
    // Windows' words go on the line under the sentence, without the line
    // end that Windows puts after them.
    char szWindows[512];
    DWORD cch = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, dwError, 0,
                                 szWindows, sizeof szWindows, NULL);
    while (cch > 0 && (szWindows[cch - 1] == '\r' || szWindows[cch - 1] == '\n' || szWindows[cch - 1] == ' '))
        szWindows[--cch] = '\0';
    if (cch > 0)
        Append("\n", szWindows);
}

void CWarning::Append(LPCSTR pszSeparator, LPCSTR pszText)
{
    const LPCSTR parts[] = { m_cchText > 0 ? pszSeparator : "", pszText };
    for (LPCSTR psz : parts)
    {
        ::lstrcpynA(m_szText + m_cchText, psz, static_cast<int>(sizeof m_szText) - m_cchText);
        m_cchText += ::lstrlenA(m_szText + m_cchText);
    }
}

void CWarning::Show(const CWnd& wnd) const
{
    if (!m_bAdded)
        return;
    // Without the words, the sound at least tells that something went wrong.
    if (m_cchText == 0)
        ::MessageBeep(MB_ICONWARNING);
    else
        wnd.MessageBox(m_szText, NULL, MB_OK | MB_ICONWARNING);
}
