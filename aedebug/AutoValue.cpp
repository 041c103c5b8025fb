#include "AutoValue.h"

#include "RowData.h"
#include "ValueText.h"
#include "Warning.h"
#include "registry/RegistryKey.h"
#include "res/resource.h"

#include <cstring>

namespace
{
const char kAskFirst[] = "0";
const char kStartAtOnce[] = "1";

// Windows' name of a value's type, as the registry editor shows it.
void GetTypeName(DWORD dwType, char (&szName)[24])
{
    static const struct
    {
        DWORD dwType;
        const char* pszName;
    } kTypes[] = {
        { REG_NONE, "REG_NONE" },         { REG_SZ, "REG_SZ" },
        { REG_EXPAND_SZ, "REG_EXPAND_SZ" }, { REG_BINARY, "REG_BINARY" },
        { REG_DWORD, "REG_DWORD" },       { REG_DWORD_BIG_ENDIAN, "REG_DWORD_BIG_ENDIAN" },
        { REG_LINK, "REG_LINK" },         { REG_MULTI_SZ, "REG_MULTI_SZ" },
        { REG_QWORD, "REG_QWORD" },
    };
    for (const auto& type : kTypes)
    {
        if (type.dwType == dwType)
        {
            lstrcpynA(szName, type.pszName, sizeof szName);
            return;
        }
    }
    wsprintfA(szName, "0x%lx", dwType);
}

// Data as the registry editor shows them: text in quotes, a number in
// decimal, anything else as its bytes in hexadecimal. pszText has room for
// three characters a byte and three more.
void Describe(DWORD dwType, const BYTE* pData, DWORD cbData, char* pszText)
{
    const char* pszData = reinterpret_cast<const char*>(pData);
    if (dwType == REG_SZ || dwType == REG_EXPAND_SZ || cbData == 0)
    {
        const size_t cch = strnlen(pszData, cbData);
        pszText[0] = '"';
        memcpy(pszText + 1, pszData, cch);
        lstrcpyA(pszText + 1 + cch, "\"");
        return;
    }
    if (dwType == REG_DWORD && cbData == sizeof(DWORD))
    {
        DWORD dwValue = 0;
        memcpy(&dwValue, pData, sizeof dwValue);
        wsprintfA(pszText, "%lu", dwValue);
        return;
    }
    FormatBytes(pData, cbData, pszText);
}
}

void CAutoValue::Read(CRegistryKey& key, BOOL bListed, BOOL& bChecked, CWarning& warning)
{
    BYTE data[kTextBufferSize] = {};
    const LONG nRead = key.QueryValue(data, kTextBufferSize);
    const DWORD dwType = key.GetType();
    char szType[24];
    GetTypeName(dwType, szType);
    if (nRead < 0)
    {
        const DWORD dwError = key.GetError();
        // A key without "Auto" is an ordinary one. One that the enumeration
        // met was there, whatever the read answers.
        m_bPlain = !bListed && dwError == ERROR_FILE_NOT_FOUND;
        if (m_bPlain)
            m_bNumber = FALSE;
        else if (dwError == ERROR_MORE_DATA)
        {
            // Too long to be read, not refused: Windows' words ("More data
            // is available") would mislead.
            char szSize[16];
            wsprintfA(szSize, "%ld", key.QueryValue(NULL, 0));
            m_bNumber = dwType == REG_DWORD;
            warning.Add(IDS_LIST_AUTO_TOO_LONG, szType, ERROR_SUCCESS, szSize);
        }
        else
            warning.Add(IDS_LIST_AUTO_UNREADABLE, "", dwError);
        m_bListed = bChecked;
        return;
    }

    const DWORD cbRead = static_cast<DWORD>(nRead);
    DWORD dwNumber = 0;
    if (cbRead == sizeof dwNumber)
        memcpy(&dwNumber, data, sizeof dwNumber);
    // The data as text: the bytes read, up to the first zero byte.
    const char* pszText = reinterpret_cast<const char*>(data);
    const size_t cchText = strnlen(pszText, cbRead);
    const bool bPlainNumber = dwType == REG_DWORD && cbRead == sizeof dwNumber && dwNumber <= 1;
    const bool bPlainText = dwType == REG_SZ && cchText == 1 && (pszText[0] == kAskFirst[0] || pszText[0] == kStartAtOnce[0]);
    m_bNumber = dwType == REG_DWORD;
    m_bPlain = bPlainNumber || bPlainText;
    if (bPlainNumber)
        bChecked = dwNumber == 0;
    else if (cbRead > 0)
        bChecked = cchText == 1 && pszText[0] == kAskFirst[0];
    // No data at all leaves the box as it was.
    if (!m_bPlain)
    {
        char szData[kTextBufferSize * 3 + 3];
        Describe(dwType, data, cbRead, szData);
        warning.Add(IDS_LIST_AUTO_ODD, szType, ERROR_SUCCESS, szData);
    }
    m_bListed = bChecked;
}

BOOL CAutoValue::Write(CRegistryKey& key, BOOL bChecked)
{
    if (!m_bPlain && bChecked == m_bListed)
        return TRUE;
    const bool bAskFirst = bChecked == 1;
    // Its type is asked for again; when Windows cannot tell it, the
    // listing's memory of it decides.
    const bool bNumber = key.QueryValue(NULL, 0) >= 0 ? key.GetType() == REG_DWORD : m_bNumber == TRUE;
    const BOOL bWritten = bNumber ? key.WriteNumber(bAskFirst ? 0 : 1) : key.WriteString(bAskFirst ? kAskFirst : kStartAtOnce);
    if (bWritten)
    {
        m_bPlain = TRUE;
        m_bNumber = bNumber;
    }
    return bWritten;
}
