#include "AutoValue.h"

#include "ValueText.h"
#include "Warning.h"
#include "registry/RegistryKey.h"
#include "res/resource.h"

#include <cstring>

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
    const char* pszData = reinterpret_cast<const char*>(pData);
    bool bCut = false;
    if (dwType == REG_SZ || dwType == REG_EXPAND_SZ || cbData == 0)
    {
        WCHAR szWide[kTextBufferSize];
        int cch = ::MultiByteToWideChar(CP_ACP, 0, pszData, static_cast<int>(strnlen(pszData, cbData)), szWide,
                                        kTextBufferSize);
        bCut = cch > kShownChars;
        if (bCut)
        {
            cch = kShownChars;
            // Half of a surrogate pair is no character.
            if (IS_HIGH_SURROGATE(szWide[cch - 1]))
                --cch;
        }
        szText[0] = L'"';
        memcpy(szText + 1, szWide, static_cast<size_t>(cch) * sizeof(WCHAR));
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
    const LONG nRead = key.ReadString(data, sizeof data);
    // 0 is also the answer when no key is held: the error tells them apart.
    dwError = key.GetError();
    // After a failed read the key's type is not the value's.
    dwType = dwError == ERROR_SUCCESS ? key.GetType() : REG_NONE;
    cbData = nRead > 0 ? static_cast<DWORD>(nRead) : 0;
    // Too long to be read: Windows tells its size and type all the same.
    if (dwError == ERROR_MORE_DATA)
    {
        const LONG nSize = key.QueryValue(NULL, 0);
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

BOOL CAutoValue::CReading::IsPlain() const
{
    if (dwError == ERROR_FILE_NOT_FOUND)
        return TRUE;
    if (dwError != ERROR_SUCCESS)
        return FALSE;
    if (dwType == REG_DWORD)
        return cbData == sizeof(DWORD) && Number() <= 1;
    const char* pszText = reinterpret_cast<const char*>(data);
    return dwType == REG_SZ && strnlen(pszText, cbData) == 1 &&
           (pszText[0] == kAskFirst[0] || pszText[0] == kStartAtOnce[0]);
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

    // A plain number as the number it is, anything else as text: the bytes
    // read, up to the first zero byte. No data at all, or more than can be
    // read, leaves the box as it was.
    const char* pszText = reinterpret_cast<const char*>(m_known.data);
    if (m_known.IsPlain() && m_known.dwType == REG_DWORD)
        bChecked = m_known.Number() == 0;
    else if (m_known.dwError == ERROR_SUCCESS && m_known.cbData > 0)
        bChecked = strnlen(pszText, m_known.cbData) == 1 && pszText[0] == kAskFirst[0];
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
    // Without a copy of the name, neither a read nor a write can address it.
    if (now.dwError == kOutOfMemory)
        return kRefused;
    if (bChecked == m_bBoxKnown)
    {
        if (!m_bKnown)
            return kLeft;
        if (!now.IsSameAs(m_known))
            return kChangedMeanwhile;
        if (!m_known.IsPlain())
            return kLeft;
    }

    // A number stays a number, so that Windows reads what the box shows: of
    // the type Windows tells now or, when it cannot, of the one last known.
    const DWORD dwType = now.HasType() ? now.dwType : m_bKnown && m_known.HasType() ? m_known.dwType : REG_SZ;
    const bool bNumber = dwType == REG_DWORD;
    const bool bAskFirst = bChecked == 1;
    const DWORD dwNumber = bAskFirst ? 0 : 1;
    const char* pszText = bAskFirst ? kAskFirst : kStartAtOnce;
    if (!(bNumber ? key.WriteNumber(dwNumber) : key.WriteString(pszText)))
        return kRefused;

    // What the key holds now, for the next "&Set" on this list.
    m_known.dwError = ERROR_SUCCESS;
    m_known.dwType = bNumber ? REG_DWORD : REG_SZ;
    m_known.cbData = bNumber ? sizeof dwNumber : sizeof kAskFirst;
    memcpy(m_known.data, bNumber ? static_cast<const void*>(&dwNumber) : pszText, m_known.cbData);
    m_bKnown = TRUE;
    m_bBoxKnown = bChecked;
    return kWritten;
}
