#include "Warning.h"

#include "ValueText.h"
#include "registry/RegistryKey.h"
#include "res/resource.h"

namespace
{
// Room for a value's name or a command line of 260 bytes, a character each.
const int kInsertChars = 261;

void ToWide(LPCSTR pszText, WCHAR (&szWide)[kInsertChars])
{
    if (::MultiByteToWideChar(CP_ACP, 0, pszText, -1, szWide, kInsertChars) == 0)
        szWide[0] = L'\0';
}

// The program's words for a reason of its own, which Windows has none for.
UINT OwnReasonText(DWORD dwError)
{
    return dwError == kOutOfMemory ? IDS_OUT_OF_MEMORY : dwError == kKeptChanging ? IDS_KEPT_CHANGING : 0;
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

void CWarning::AddWide(UINT nID, LPCWSTR pszInsert, DWORD dwError, LPCWSTR pszInsert2, LPCWSTR pszInsert3)
{
    m_bAdded = TRUE;
    WCHAR szFormat[1024];
    if (::LoadStringW(AfxGetResourceHandle(), nID, szFormat, sizeof szFormat / sizeof szFormat[0]) > 0)
    {
        // The inserts are names and command lines, which may hold a '%':
        // FormatMessage puts them in as they are, and reads no format in them.
        const DWORD_PTR args[] = { reinterpret_cast<DWORD_PTR>(pszInsert), reinterpret_cast<DWORD_PTR>(pszInsert2),
                                   reinterpret_cast<DWORD_PTR>(pszInsert3) };
        WCHAR szSentence[kSentenceChars];
        if (::FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, szFormat, 0, 0, szSentence,
                             sizeof szSentence / sizeof szSentence[0],
                             reinterpret_cast<va_list*>(const_cast<DWORD_PTR*>(args))) > 0)
            Append(L"\n\n", szSentence);
    }
    if (dwError == ERROR_SUCCESS)
        return;
    // The reason goes on the line under the sentence, without the line end
    // that Windows puts after its words.
    WCHAR szReason[512];
    const UINT nOwn = OwnReasonText(dwError);
    DWORD cch = nOwn != 0 ? static_cast<DWORD>(::LoadStringW(AfxGetResourceHandle(), nOwn, szReason,
                                                             sizeof szReason / sizeof szReason[0]))
                          : ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, dwError,
                                             0, szReason, sizeof szReason / sizeof szReason[0], NULL);
    while (cch > 0 && (szReason[cch - 1] == L'\r' || szReason[cch - 1] == L'\n' || szReason[cch - 1] == L' '))
        szReason[--cch] = L'\0';
    if (cch > 0)
        Append(L"\n", szReason);
}

void CWarning::AddForKey(UINT nID, DWORD dwError)
{
    WCHAR szPath[kInsertChars];
    if (::LoadStringW(AfxGetResourceHandle(), IDS_AEDEBUG_KEY, szPath, kInsertChars) <= 0)
        szPath[0] = L'\0';
    AddWide(nID, szPath, dwError);
}

int CWarning::SetLastParagraph(LPCWSTR pszData, int cchData)
{
    m_bAdded = TRUE;
    m_cchLast = cchData < kDataChars ? cchData : kDataChars;
    // Half of a surrogate pair is no character.
    if (m_cchLast < cchData && m_cchLast > 0 && IS_HIGH_SURROGATE(pszData[m_cchLast - 1]))
        --m_cchLast;
    memcpy(m_szText + kLastAt, pszData, static_cast<size_t>(m_cchLast) * sizeof(WCHAR));
    m_szText[kLastAt + m_cchLast] = L'\0';
    return cchData - m_cchLast;
}

int CWarning::SetLastBytes(const BYTE* pData, DWORD cbData)
{
    m_bAdded = TRUE;
    // Three characters a byte, but for the last one's space.
    const DWORD cbRoom = (kDataChars + 1) / 3;
    const DWORD cbShown = cbData < cbRoom ? cbData : cbRoom;
    FormatBytes(pData, cbShown, m_szText + kLastAt);
    m_cchLast = ::lstrlenW(m_szText + kLastAt);
    // The registry holds no value near a gigabyte; the count is kept in range all the same.
    const DWORD cbLeftOut = cbData - cbShown;
    return cbLeftOut < 0x10000000 ? static_cast<int>(cbLeftOut * 3) : 0x30000000;
}

void CWarning::Append(LPCWSTR pszSeparator, LPCWSTR pszText)
{
    const LPCWSTR parts[] = { m_cchText > 0 ? pszSeparator : L"", pszText };
    for (LPCWSTR psz : parts)
    {
        ::lstrcpynW(m_szText + m_cchText, psz, kSentenceChars - m_cchText);
        m_cchText += ::lstrlenW(m_szText + m_cchText);
    }
}

void CWarning::Show(const CWnd& wnd)
{
    if (!m_bAdded)
        return;
    if (m_cchLast >= 0)
    {
        // The last paragraph moves up to follow the sentences.
        if (m_cchText > 0)
        {
            m_szText[m_cchText++] = L'\n';
            m_szText[m_cchText++] = L'\n';
        }
        memmove(m_szText + m_cchText, m_szText + kLastAt, (static_cast<size_t>(m_cchLast) + 1) * sizeof(WCHAR));
        m_cchText += m_cchLast;
        m_cchLast = -1;
    }
    // Without the words, the sound at least tells that something went wrong.
    if (m_cchText == 0)
        ::MessageBeep(MB_ICONWARNING);
    else
        wnd.MessageBox(m_szText, MB_OK | MB_ICONWARNING);
}
