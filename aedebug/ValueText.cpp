#include "ValueText.h"

#include <cstring>

LONG ReadValueText(CRegistryKey& key, LPSTR pBuffer, DWORD cbBuffer)
{
    const LONG nRead = key.ReadStoredText(pBuffer, cbBuffer);
    // 0 is also the answer when no key is held: then no text was read.
    if (nRead < 0 || (nRead == 0 && key.GetError() != ERROR_SUCCESS))
    {
        pBuffer[0] = '\0';
        return -1;
    }
    const DWORD cbRead = static_cast<DWORD>(nRead);
    // Empty data come this way too: no zero byte is found in 0 bytes, and the text is ended at
    // index 0. In a buffer of 260, 259 bytes without a zero are ended at index 259, but 260 are
    // refused.
    if (memchr(pBuffer, '\0', cbRead) == NULL)
    {
        // Text stored without its zero byte: whole only if room is left to end it.
        if (cbRead >= cbBuffer)
        {
            pBuffer[0] = '\0';
            return -1;
        }
        pBuffer[cbRead] = '\0';
    }
    return nRead;
}

BOOL IsReadRefused(const CRegistryKey& key)
{
    const DWORD dwError = key.GetError();
    return dwError != ERROR_SUCCESS && dwError != ERROR_MORE_DATA && dwError != ERROR_FILE_NOT_FOUND;
}

ValueRead ReadValue(CRegistryKey& key, LPSTR pBuffer, DWORD cbBuffer)
{
    if (ReadValueText(key, pBuffer, cbBuffer) >= 0)
        return kReadText;
    if (IsReadRefused(key))
        return kReadRefused;
    if (key.IsValueAbsent())
        return kReadAbsent;
    // Not absent, and not known to be there either when that was refused.
    return key.GetError() == ERROR_SUCCESS ? kReadNotText : kReadRefused;
}

// The bytes 0A and FF give "0A FF", five characters and the ending zero. No data still take one
// character, for that zero.
void FormatBytes(const BYTE* pData, DWORD cbData, LPWSTR pszText)
{
    static const char kDigits[] = "0123456789ABCDEF";
    LPWSTR p = pszText;
    for (DWORD i = 0; i < cbData; ++i)
    {
        if (i > 0)
            *p++ = L' ';
        *p++ = kDigits[pData[i] >> 4];
        *p++ = kDigits[pData[i] & 0x0F];
    }
    *p = L'\0';
}

void GetTypeName(DWORD dwType, WCHAR (&szName)[24])
{
    static const struct
    {
        DWORD dwType;
        const WCHAR* pszName;
    } kTypes[] = {
        { REG_NONE, L"REG_NONE" },         { REG_SZ, L"REG_SZ" },
        { REG_EXPAND_SZ, L"REG_EXPAND_SZ" }, { REG_BINARY, L"REG_BINARY" },
        { REG_DWORD, L"REG_DWORD" },       { REG_DWORD_BIG_ENDIAN, L"REG_DWORD_BIG_ENDIAN" },
        { REG_LINK, L"REG_LINK" },         { REG_MULTI_SZ, L"REG_MULTI_SZ" },
        { REG_QWORD, L"REG_QWORD" },
    };
    for (const auto& type : kTypes)
    {
        if (type.dwType == dwType)
        {
            lstrcpynW(szName, type.pszName, sizeof szName / sizeof szName[0]);
            return;
        }
    }
    // A type not in the table shows as its number: 12 gives "0xc".
    wsprintfW(szName, L"0x%lx", dwType);
}
