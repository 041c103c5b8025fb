#include "AutoValue.h"

#include "ValueText.h"
#include "Warning.h"
#include "registry/RegistryKey.h"
#include "res/resource.h"

#include <cstring>
#include <cwchar>

namespace
{
const char kAskFirst[] = "0";
const char kStartAtOnce[] = "1";

// Of data told in a message: the characters of a text, the bytes of other
// data. Anything longer is cut, and marked so.
const int kShownChars = 200;
const DWORD kShownBytes = 64;
const WCHAR kCutMark[] = L"...";

// Data as the registry editor shows them: text in quotes, a number in
// decimal, anything else as its bytes in hexadecimal.
void Describe(DWORD dwType, const BYTE* pData, DWORD cbData, WCHAR (&szText)[kShownChars + 8])
{
    bool bCut = false;
    if (dwType == REG_SZ || dwType == REG_EXPAND_SZ || cbData == 0)
    {
        const LPCWSTR pszData = reinterpret_cast<LPCWSTR>(pData);
        int cch = static_cast<int>(wcsnlen(pszData, cbData / sizeof(WCHAR)));
        bCut = cch > kShownChars;
        if (bCut)
        {
            cch = kShownChars;
            // Half of a surrogate pair is no character.
            if (IS_HIGH_SURROGATE(pszData[cch - 1]))
                --cch;
        }
        szText[0] = L'"';
        memcpy(szText + 1, pszData, static_cast<size_t>(cch) * sizeof(WCHAR));
        szText[1 + cch] = L'"';
        szText[2 + cch] = L'\0';
    }
    else if (dwType == REG_DWORD && cbData == sizeof(DWORD))
    {
        DWORD dwValue = 0;
        memcpy(&dwValue, pData, sizeof dwValue);
        wsprintfW(szText, L"%lu", dwValue);
    }
    else
    {
        bCut = cbData > kShownBytes;
        FormatBytes(pData, bCut ? kShownBytes : cbData, szText);
    }
    if (bCut)
        ::lstrcpynW(szText + ::lstrlenW(szText), kCutMark, sizeof kCutMark / sizeof kCutMark[0]);
}
}

void CAutoValue::CReading::Take(CRegistryKey& key)
{
    const LONG nRead = key.QueryStored(data, sizeof data);
    // 0 is also the answer when no key is held: the error tells them apart.
    dwError = key.GetError();
    // After a failed read the key's type is not the value's.
    dwType = dwError == ERROR_SUCCESS ? key.GetType() : REG_NONE;
    cbData = nRead > 0 ? static_cast<DWORD>(nRead) : 0;
    // Too long to be read: Windows tells its size and type all the same,
    // unless it changed meanwhile.
    if (dwError == ERROR_MORE_DATA)
    {
        const LONG nSize = key.QueryStored(NULL, 0);
        if (nSize < 0)
            dwError = key.GetError();
        dwType = nSize >= 0 ? key.GetType() : REG_NONE;
        cbData = nSize > 0 ? static_cast<DWORD>(nSize) : 0;
    }
}

BOOL CAutoValue::CReading::IsSameAs(const CReading& other) const
{
    if (dwError != other.dwError)
        return FALSE;
    if (!HasType())
        return TRUE;
    return dwType == other.dwType && cbData == other.cbData &&
           (dwError == ERROR_MORE_DATA || memcmp(data, other.data, cbData) == 0);
}

BOOL CAutoValue::CReading::ReadsAs(char c) const
{
    if (IsText())
    {
        const LPCWSTR pszText = reinterpret_cast<LPCWSTR>(data);
        return wcsnlen(pszText, cbData / sizeof(WCHAR)) == 1 && pszText[0] == static_cast<WCHAR>(c);
    }
    const char* pszText = reinterpret_cast<const char*>(data);
    return strnlen(pszText, cbData) == 1 && pszText[0] == c;
}

BOOL CAutoValue::CReading::IsPlain() const
{
    if (dwError == ERROR_FILE_NOT_FOUND)
        return TRUE;
    if (dwError != ERROR_SUCCESS)
        return FALSE;
    if (dwType == REG_DWORD)
        return cbData == sizeof(DWORD) && Number() <= 1;
    return dwType == REG_SZ && (ReadsAs(kAskFirst[0]) || ReadsAs(kStartAtOnce[0]));
}

void CAutoValue::Read(CRegistryKey& key, BOOL bEnumerated, BOOL& bChecked, CWarning& warning)
{
    m_known.Take(key);
    // A key without "Auto" is an ordinary one. One that the enumeration met
    // was there, whatever the read answers.
    m_bKnown = m_known.HasType() || (m_known.dwError == ERROR_FILE_NOT_FOUND && !bEnumerated);
    if (!m_bKnown)
    {
        warning.Add(IDS_LIST_AUTO_UNREADABLE, "", m_known.dwError);
        m_bBoxKnown = bChecked;
        return;
    }

    // A plain number as the number it is, anything else as text. No data at
    // all, or more than can be read, leaves the box as it was.
    if (m_known.IsPlain() && m_known.dwType == REG_DWORD)
        bChecked = m_known.Number() == 0;
    else if (m_known.dwError == ERROR_SUCCESS && m_known.cbData > 0)
        bChecked = m_known.ReadsAs(kAskFirst[0]);
    m_bBoxKnown = bChecked;
    if (m_known.IsPlain())
        return;

    WCHAR szType[24];
    GetTypeName(m_known.dwType, szType);
    WCHAR szBox[64];
    if (::LoadStringW(AfxGetResourceHandle(), bChecked ? IDS_BOX_CHECKED : IDS_BOX_CLEAR, szBox,
                      sizeof szBox / sizeof szBox[0]) <= 0)
        szBox[0] = L'\0';
    WCHAR szData[kShownChars + 8];
    UINT nID = IDS_LIST_AUTO_ODD;
    if (m_known.dwError == ERROR_MORE_DATA)
    {
        // Too long to be read, not refused: Windows' words ("More data is
        // available") would mislead.
        wsprintfW(szData, L"%lu", m_known.cbData);
        nID = IDS_LIST_AUTO_TOO_LONG;
    }
    else
        Describe(m_known.dwType, m_known.data, m_known.cbData, szData);
    warning.AddWide(nID, szType, ERROR_SUCCESS, szData, szBox);
}

void CAutoValue::Forget(BOOL bChecked)
{
    m_bKnown = FALSE;
    m_bBoxKnown = bChecked;
}

CAutoValue::Outcome CAutoValue::Write(CRegistryKey& key, BOOL bChecked)
{
    CReading now;
    now.Take(key);
    if (bChecked == m_bBoxKnown)
    {
        if (!m_bKnown)
            return kLeft;
        // Without a copy of the name, neither a read nor a write can
        // address it: nothing is known to have changed.
        if (now.dwError == kOutOfMemory)
            return kRefused;
        if (!now.IsSameAs(m_known))
            return kChangedMeanwhile;
        if (!m_known.IsPlain())
            return kLeft;
    }

    // A number stays a number, so that Windows reads what the box shows: of
    // the type Windows tells now; text when there is no value now; when
    // Windows cannot tell, of the type last known.
    DWORD dwType = REG_SZ;
    if (now.HasType())
        dwType = now.dwType;
    else if (now.dwError != ERROR_FILE_NOT_FOUND && m_bKnown && m_known.HasType())
        dwType = m_known.dwType;
    const bool bNumber = dwType == REG_DWORD;
    const bool bAskFirst = bChecked == 1;
    const DWORD dwNumber = bAskFirst ? 0 : 1;
    const char* pszText = bAskFirst ? kAskFirst : kStartAtOnce;
    if (!(bNumber ? key.WriteNumber(dwNumber) : key.WriteString(pszText)))
        return kRefused;

    // What the key holds now, read back for the next "&Set" on this list.
    m_known.Take(key);
    m_bKnown = m_known.HasType();
    m_bBoxKnown = bChecked;
    return kWritten;
}
