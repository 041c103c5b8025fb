#include "Warning.h"

namespace
{
// Room for a value's name or a command line of 260 bytes, a character each.
const int kInsertChars = 261;

void ToWide(LPCSTR pszText, WCHAR (&szWide)[kInsertChars])
{
    if (::MultiByteToWideChar(CP_ACP, 0, pszText, -1, szWide, kInsertChars) == 0)
        szWide[0] = L'\0';
}
}

void CWarning::Add(UINT nID, LPCSTR pszInsert, DWORD dwError, LPCSTR pszInsert2)
{
    WCHAR szInsert[kInsertChars];
    WCHAR szInsert2[kInsertChars];
    ToWide(pszInsert, szInsert);
    ToWide(pszInsert2, szInsert2);
    AddWide(nID, szInsert, dwError, szInsert2);
}

void CWarning::AddWide(UINT nID, LPCWSTR pszInsert, DWORD dwError, LPCWSTR pszInsert2)
{
    m_bAdded = TRUE;
    WCHAR szFormat[1024];
    if (::LoadStringW(AfxGetResourceHandle(), nID, szFormat, sizeof szFormat / sizeof szFormat[0]) > 0)
    {
        // The inserts are names and command lines, which may hold a '%':
        // FormatMessage puts them in as they are, and reads no format in them.
        const DWORD_PTR args[] = { reinterpret_cast<DWORD_PTR>(pszInsert), reinterpret_cast<DWORD_PTR>(pszInsert2) };
        WCHAR szSentence[8192];
        if (::FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, szFormat, 0, 0, szSentence,
                             sizeof szSentence / sizeof szSentence[0],
                             reinterpret_cast<va_list*>(const_cast<DWORD_PTR*>(args))) > 0)
            Append(L"\n\n", szSentence);
    }
    if (dwError == ERROR_SUCCESS)
        return;
    // Windows' words go on the line under the sentence, without the line
    // end that Windows puts after them.
    WCHAR szWindows[512];
    DWORD cch = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, dwError, 0,
                                 szWindows, sizeof szWindows / sizeof szWindows[0], NULL);
    while (cch > 0 && (szWindows[cch - 1] == L'\r' || szWindows[cch - 1] == L'\n' || szWindows[cch - 1] == L' '))
        szWindows[--cch] = L'\0';
    if (cch > 0)
        Append(L"\n", szWindows);
}

void CWarning::AddData(LPCWSTR pszData)
{
    m_bAdded = TRUE;
    Append(L"\n\n", pszData);
}

void CWarning::Append(LPCWSTR pszSeparator, LPCWSTR pszText)
{
    const int cchRoom = static_cast<int>(sizeof m_szText / sizeof m_szText[0]);
    const LPCWSTR parts[] = { m_cchText > 0 ? pszSeparator : L"", pszText };
    for (LPCWSTR psz : parts)
    {
        ::lstrcpynW(m_szText + m_cchText, psz, cchRoom - m_cchText);
        m_cchText += ::lstrlenW(m_szText + m_cchText);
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
        wnd.MessageBox(m_szText, MB_OK | MB_ICONWARNING);
}
