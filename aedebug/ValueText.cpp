#include "ValueText.h"

#include <cstring>

LONG ReadValueText(CRegistryKey& key, LPSTR pBuffer, DWORD cbBuffer)
{
    const LONG nRead = key.ReadAnsiText(pBuffer, cbBuffer);
    if (nRead < 0)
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
