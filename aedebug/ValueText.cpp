#include "ValueText.h"

#include <cstring>

LONG ReadValueText(CRegistryKey& key, LPSTR pBuffer, DWORD cbBuffer)
{
    const LONG nRead = key.ReadAnsiText(pBuffer, cbBuffer);
    // 0 is also the answer when no key is held: then no text was read.
    if (nRead < 0 || (nRead == 0 && key.GetError() != ERROR_SUCCESS))
    {
        pBuffer[0] = '\0';
        return -1;
    }
    const DWORD cbRead = static_cast<DWORD>(nRead);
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

void FormatBytes(const BYTE* pData, DWORD cbData, LPSTR pszText)
{
    static const char kDigits[] = "0123456789ABCDEF";
    LPSTR p = pszText;
    for (DWORD i = 0; i < cbData; ++i)
    {
        if (i > 0)
            *p++ = ' ';
        *p++ = kDigits[pData[i] >> 4];
        *p++ = kDigits[pData[i] & 0x0F];
    }
    *p = '\0';
}
