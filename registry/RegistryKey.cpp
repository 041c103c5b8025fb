#include "RegistryKey.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace
{
// Only the seven classic roots; HKEY_CURRENT_USER_LOCAL_SETTINGS and the
// performance text keys are predefined too, but refused here.
const HKEY kAcceptedRoots[] = {
    HKEY_CLASSES_ROOT, HKEY_CURRENT_USER,     HKEY_LOCAL_MACHINE, HKEY_USERS,
    HKEY_PERFORMANCE_DATA, HKEY_CURRENT_CONFIG, HKEY_DYN_DATA,
};

// The longest value name that the registry keeps, in characters.
const DWORD kMaxValueNameChars = 16383;

// A UTF-8 code page holds every character but refuses the flags that ask
// for exactness; there only a lone surrogate cannot be converted.
bool IsUtf8()
{
    return GetACP() == CP_UTF8;
}

// -1, with the error that WideCharToMultiByte sets for a buffer too small.
int TooLong()
{
    ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return -1;
}

// Ends the shown form of a name that did not fit whole.
const char kCutMark[] = "...";

bool IsAcceptedRoot(HKEY hKey)
{
    for (HKEY hRoot : kAcceptedRoots)
        if (hKey == hRoot)
            return true;
    return false;
}
}

CRegistryKey::CRegistryKey()
    : m_hKey(NULL), m_dwType(0), m_pszValueName(NULL), m_pszSubKey(NULL), m_bValueNameLost(FALSE),
      m_bSubKeyLost(FALSE), m_dwAccess(KEY_ALL_ACCESS), m_dwError(ERROR_SUCCESS)
{
}

CRegistryKey::~CRegistryKey()
{
    Close();
    free(m_pszValueName);
    free(m_pszSubKey);
}

BOOL CRegistryKey::ReplaceText(LPSTR& pszField, LPCSTR pszText)
{
    const size_t cb = strlen(pszText) + 1;
    LPSTR pszCopy = static_cast<LPSTR>(malloc(cb));
    free(pszField);
    pszField = pszCopy;
    if (pszCopy == NULL)
        return FALSE;
    memcpy(pszCopy, pszText, cb);
    return TRUE;
}

BOOL CRegistryKey::SetRoot(HKEY hRoot)
{
    m_hKey = IsAcceptedRoot(hRoot) ? hRoot : NULL;
    return m_hKey != NULL;
}

BOOL CRegistryKey::Refused(DWORD dwError)
{
    m_dwError = dwError;
    return FALSE;
}

BOOL CRegistryKey::Succeeded(LONG nResult)
{
    m_dwError = static_cast<DWORD>(nResult);
    return nResult == ERROR_SUCCESS;
}

BOOL CRegistryKey::CanAddress()
{
    if (m_hKey == NULL)
        return Refused(ERROR_INVALID_HANDLE);
    if (m_bValueNameLost)
        return Refused(kOutOfMemory);
    return TRUE;
}

BOOL CRegistryKey::OpenSubKey(LPCSTR pszSubKey, REGSAM samDesired)
{
    m_bSubKeyLost = !ReplaceText(m_pszSubKey, pszSubKey);
    m_dwAccess = samDesired;
    return Reopen();
}

BOOL CRegistryKey::Reopen()
{
    if (m_hKey == NULL)
        return Refused(ERROR_INVALID_HANDLE);
    // A NULL path would open the held key itself, not the path that was lost.
    if (m_bSubKeyLost)
        return Refused(kOutOfMemory);
    HKEY hNew = NULL;
    if (!Succeeded(RegOpenKeyExA(m_hKey, m_pszSubKey, 0, m_dwAccess, &hNew)))
        return FALSE;
    // The old key goes only once the new one is open, so a failed open
    // leaves the object as it was.
    RegCloseKey(m_hKey);
    m_hKey = hNew;
    return TRUE;
}

void CRegistryKey::SetValueName(LPCSTR pszValueName)
{
    m_bValueNameLost = !ReplaceText(m_pszValueName, pszValueName);
}

BOOL CRegistryKey::EnumValueName(LONG nIndex, LPSTR pszName, DWORD cchName)
{
    if (m_hKey == NULL)
        return Refused(ERROR_INVALID_HANDLE);
    if (nIndex < 0)
        return Refused(ERROR_NO_MORE_ITEMS);
    // The name is fetched as stored and converted here, as ReadStoredText does
    // with text: the ANSI function hands a character that the code page
    // lacks back as '?' or a look-alike, the name of no value, or of another.
    // Windows counts the whole name, a zero character inside it included.
    WCHAR szWide[kMaxValueNameChars + 1];
    DWORD cchWide = kMaxValueNameChars + 1;
    if (!Succeeded(RegEnumValueW(m_hKey, static_cast<DWORD>(nIndex), szWide, &cchWide, NULL, NULL, NULL, NULL)))
        return FALSE;
    BOOL bLacked = FALSE;
    BOOL bZero = FALSE;
    if (!ShowName(szWide, static_cast<int>(cchWide), pszName, static_cast<int>(cchName), bLacked, bZero))
        return Refused(::GetLastError() == ERROR_INSUFFICIENT_BUFFER ? ERROR_MORE_DATA : ::GetLastError());
    m_dwError = bZero ? kNameHoldsZero : bLacked ? ERROR_NO_UNICODE_TRANSLATION : ERROR_SUCCESS;
    return TRUE;
}

BOOL CRegistryKey::ShowName(LPWSTR pszWide, int cchWide, LPSTR pszName, int cbName, BOOL& bLacked, BOOL& bZero)
{
    // UTF-8 holds every character but half of a surrogate pair, which it
    // takes no stand-in for: the stand-in is put in here.
    const bool bUtf8 = IsUtf8();
    for (int i = 0; bUtf8 && i < cchWide; ++i)
    {
        const bool bPaired = IS_HIGH_SURROGATE(pszWide[i]) && i + 1 < cchWide && IS_LOW_SURROGATE(pszWide[i + 1]);
        if (bPaired)
            ++i;
        else if (IS_HIGH_SURROGATE(pszWide[i]) || IS_LOW_SURROGATE(pszWide[i]))
        {
            pszWide[i] = L'?';
            bLacked = TRUE;
        }
    }
    bZero = wmemchr(pszWide, L'\0', static_cast<size_t>(cchWide)) != NULL;
    // Room for the zero that ends the name, at least.
    int cb = ShowCharacters(pszWide, cchWide, pszName, cbName - 1, FALSE, bUtf8, bLacked);
    if (cb < 0)
    {
        // A name with a zero character is never read by its name, and
        // Windows takes names far longer than the list's: what fits of it
        // is shown, marked as cut, so that the listing goes on past it.
        // Any other name too long is one that cannot be listed.
        if (!bZero || ::GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return FALSE;
        const int cbMark = static_cast<int>(sizeof kCutMark - 1);
        cb = ShowCharacters(pszWide, cchWide, pszName, cbName - 1 - cbMark, TRUE, bUtf8, bLacked);
        if (cb < 0)
            return FALSE;
        memcpy(pszName + cb, kCutMark, cbMark);
        cb += cbMark;
    }
    pszName[cb] = '\0';
    return TRUE;
}

int CRegistryKey::ShowCharacters(LPCWSTR pszWide, int cchWide, LPSTR pszName, int cbRoom, BOOL bCut, bool bUtf8,
                                 BOOL& bLacked)
{
    if (cbRoom < 0)
        return TooLong();
    int cb = 0;
    for (int nStart = 0; nStart < cchWide;)
    {
        if (pszWide[nStart] == L'\0')
        {
            // A zero character, which ends the name for every function that
            // takes one: shown as "\0", so that the name is not taken for
            // the part before it.
            if (cbRoom - cb < 2)
                return bCut ? cb : TooLong();
            pszName[cb++] = '\\';
            pszName[cb++] = '0';
            ++nStart;
            continue;
        }
        // The characters up to the next zero in one conversion; cut, one
        // character at a time, so that none is cut in half: two bytes in a
        // double-byte code page, a surrogate pair in UTF-8.
        int nEnd = nStart + 1;
        if (!bCut)
        {
            while (nEnd < cchWide && pszWide[nEnd] != L'\0')
                ++nEnd;
        }
        else if (IS_HIGH_SURROGATE(pszWide[nStart]) && nEnd < cchWide && IS_LOW_SURROGATE(pszWide[nEnd]))
            ++nEnd;
        char szChar[8];
        const int cbOut = bCut ? static_cast<int>(sizeof szChar) : cbRoom - cb;
        // 0 bytes of room would ask for the size instead.
        if (cbOut == 0)
            return TooLong();
        // Without best fit, which would make "\u0100lpha" the name of
        // "Alpha", a character that the code page lacks shows as a question
        // mark.
        BOOL bDefault = FALSE;
        const int cbPart = WideCharToMultiByte(CP_ACP, bUtf8 ? 0 : WC_NO_BEST_FIT_CHARS, pszWide + nStart,
                                               nEnd - nStart, bCut ? szChar : pszName + cb, cbOut,
                                               bUtf8 ? NULL : "?", bUtf8 ? NULL : &bDefault);
        if (cbPart == 0)
            return -1;
        if (bCut)
        {
            if (cbPart > cbRoom - cb)
                return cb;
            memcpy(pszName + cb, szChar, static_cast<size_t>(cbPart));
        }
        cb += cbPart;
        bLacked = bLacked || bDefault;
        nStart = nEnd;
    }
    return cb;
}

BOOL CRegistryKey::CanRead(LONG& nAnswer)
{
    if (m_hKey == NULL)
    {
        Refused(ERROR_INVALID_HANDLE);
        nAnswer = 0;
        return FALSE;
    }
    nAnswer = -1;
    return CanAddress();
}

LONG CRegistryKey::QueryValue(LPBYTE pData, DWORD cbData)
{
    LONG nAnswer = 0;
    if (!CanRead(nAnswer))
        return nAnswer;
    DWORD cb = cbData;
    if (!Succeeded(RegQueryValueExA(m_hKey, m_pszValueName, NULL, &m_dwType, pData, &cb)))
        return -1;
    return static_cast<LONG>(cb);
}

BOOL CRegistryKey::SetValue(const BYTE* pData, DWORD cbData)
{
    if (!CanAddress())
        return FALSE;
    return Succeeded(RegSetValueExA(m_hKey, m_pszValueName, 0, m_dwType, pData, cbData));
}

BOOL CRegistryKey::WriteString(LPCSTR pszText)
{
    return WriteText(pszText, REG_SZ);
}

BOOL CRegistryKey::WriteText(LPCSTR pszText, DWORD dwType)
{
    m_dwType = dwType;
    return SetValue(reinterpret_cast<const BYTE*>(pszText), static_cast<DWORD>(strlen(pszText) + 1));
}

BOOL CRegistryKey::WriteNumber(DWORD dwValue)
{
    m_dwType = REG_DWORD;
    return SetValue(reinterpret_cast<const BYTE*>(&dwValue), sizeof dwValue);
}

LONG CRegistryKey::ReadStoredText(LPSTR pszText, DWORD cbText)
{
    LONG nAnswer = 0;
    if (!CanRead(nAnswer))
        return nAnswer;
    // Text of cbText bytes in the code page has at most cbText characters;
    // one more leaves room for the zero that Wine adds to text stored
    // without one. Longer text does not fit, whatever the code page.
    const int kMaxChars = 261;
    if (cbText + 1 > static_cast<DWORD>(kMaxChars))
    {
        Refused(ERROR_INVALID_PARAMETER);
        return -1;
    }
    WCHAR szName[kMaxChars];
    if (!GetWideValueName(szName, kMaxChars))
        return -1;

    WCHAR szWide[kMaxChars];
    DWORD cbWide = sizeof szWide;
    if (!Succeeded(RegQueryValueExW(m_hKey, szName, NULL, &m_dwType, reinterpret_cast<LPBYTE>(szWide), &cbWide)))
        return -1;
    // Read, but not as text of the code page: Windows has no code for that,
    // and the caller knows it by the type or the answer.
    if (m_dwType != REG_SZ && m_dwType != REG_EXPAND_SZ)
        return -1;
    const int cchWide = static_cast<int>(cbWide / sizeof(WCHAR));
    if (cchWide == 0)
        return 0;

    const bool bUtf8 = IsUtf8();
    BOOL bUsedDefault = FALSE;
    const int cbAnsi =
        WideCharToMultiByte(CP_ACP, bUtf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS, szWide, cchWide, pszText,
                            static_cast<int>(cbText), NULL, bUtf8 ? NULL : &bUsedDefault);
    if (cbAnsi == 0 || bUsedDefault)
        return -1;
    return cbAnsi;
}

BOOL CRegistryKey::GetWideValueName(LPWSTR pszName, int cchName)
{
    const LPCSTR pszAnsi = m_pszValueName != NULL ? m_pszValueName : "";
    if (MultiByteToWideChar(CP_ACP, 0, pszAnsi, -1, pszName, cchName) == 0)
        return Refused(::GetLastError());
    return TRUE;
}

LONG CRegistryKey::QueryStored(LPBYTE pData, DWORD cbData)
{
    LONG nAnswer = 0;
    if (!CanRead(nAnswer))
        return nAnswer;
    WCHAR szName[kMaxValueNameChars + 1];
    if (!GetWideValueName(szName, kMaxValueNameChars + 1))
        return -1;
    DWORD cb = cbData;
    if (!Succeeded(RegQueryValueExW(m_hKey, szName, NULL, &m_dwType, pData, &cb)))
        return -1;
    return static_cast<LONG>(cb);
}

BOOL CRegistryKey::SetStored(const BYTE* pData, DWORD cbData, DWORD dwType)
{
    m_dwType = dwType;
    if (!CanAddress())
        return FALSE;
    WCHAR szName[kMaxValueNameChars + 1];
    if (!GetWideValueName(szName, kMaxValueNameChars + 1))
        return FALSE;
    return Succeeded(RegSetValueExW(m_hKey, szName, 0, m_dwType, pData, cbData));
}

BOOL CRegistryKey::IsValueAbsent()
{
    if (!CanAddress())
        return FALSE;
    // Without a buffer Windows answers the size of any value that exists.
    DWORD dwType = 0;
    DWORD cb = 0;
    Succeeded(RegQueryValueExA(m_hKey, m_pszValueName, NULL, &dwType, NULL, &cb));
    return m_dwError == ERROR_FILE_NOT_FOUND;
}

void CRegistryKey::Close()
{
    if (m_hKey != NULL)
    {
        RegCloseKey(m_hKey);
        m_hKey = NULL;
    }
}
