#include "RegistryKey.h"

#include <cstdlib>
#include <cstring>

namespace
{
// Only the seven classic roots; HKEY_CURRENT_USER_LOCAL_SETTINGS and the
// performance text keys are predefined too, but refused here.
const HKEY kAcceptedRoots[] = {
    HKEY_CLASSES_ROOT, HKEY_CURRENT_USER,     HKEY_LOCAL_MACHINE, HKEY_USERS,
    HKEY_PERFORMANCE_DATA, HKEY_CURRENT_CONFIG, HKEY_DYN_DATA,
};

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
      m_bSubKeyLost(FALSE)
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

BOOL CRegistryKey::OpenSubKey(LPCSTR pszSubKey)
{
    m_bSubKeyLost = !ReplaceText(m_pszSubKey, pszSubKey);
    return Reopen();
}

BOOL CRegistryKey::Reopen()
{
    // A NULL path would open the held key itself, not the path that was lost.
    if (m_hKey == NULL || m_bSubKeyLost)
        return FALSE;
    HKEY hNew = NULL;
    if (RegOpenKeyExA(m_hKey, m_pszSubKey, 0, KEY_ALL_ACCESS, &hNew) != ERROR_SUCCESS)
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
    if (m_hKey == NULL || nIndex < 0)
        return FALSE;
    DWORD cch = cchName;
    DWORD dwType = 0;
    return RegEnumValueA(m_hKey, static_cast<DWORD>(nIndex), pszName, &cch, NULL, &dwType, NULL, NULL) ==
           ERROR_SUCCESS;
}

LONG CRegistryKey::QueryValue(LPBYTE pData, DWORD cbData)
{
    if (m_hKey == NULL)
        return 0;
    if (m_bValueNameLost)
        return -1;
    DWORD cb = cbData;
    if (RegQueryValueExA(m_hKey, m_pszValueName, NULL, &m_dwType, pData, &cb) != ERROR_SUCCESS)
        return -1;
    return static_cast<LONG>(cb);
}

BOOL CRegistryKey::SetValue(const BYTE* pData, DWORD cbData)
{
    if (m_hKey == NULL || m_bValueNameLost)
        return FALSE;
    return RegSetValueExA(m_hKey, m_pszValueName, 0, m_dwType, pData, cbData) == ERROR_SUCCESS;
}

LONG CRegistryKey::ReadString(LPBYTE pData, DWORD cbData)
{
    m_dwType = REG_SZ;
    return QueryValue(pData, cbData);
}

BOOL CRegistryKey::WriteString(LPCSTR pszText)
{
    m_dwType = REG_SZ;
    return SetValue(reinterpret_cast<const BYTE*>(pszText), static_cast<DWORD>(strlen(pszText) + 1));
}

BOOL CRegistryKey::IsAnsiExact()
{
    if (m_hKey == NULL || m_bValueNameLost)
        return FALSE;
    // Value names and texts of interest fit 260 bytes in the code page, so
    // they fit 260 characters in Unicode; anything longer is not exact here.
    WCHAR szName[kMaxText];
    const LPCSTR pszName = m_pszValueName != NULL ? m_pszValueName : "";
    if (MultiByteToWideChar(CP_ACP, 0, pszName, -1, szName, kMaxText) == 0)
        return FALSE;

    WCHAR szText[kMaxText];
    DWORD dwType = 0;
    DWORD cb = sizeof szText;
    if (RegQueryValueExW(m_hKey, szName, NULL, &dwType, reinterpret_cast<LPBYTE>(szText), &cb) != ERROR_SUCCESS)
        return FALSE;
    const int cchText = static_cast<int>(cb / sizeof(WCHAR));
    if (cchText == 0)
        return TRUE;
    BOOL bUsedDefault = FALSE;
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, szText, cchText, NULL, 0, NULL, &bUsedDefault);
    return !bUsedDefault;
}

void CRegistryKey::Close()
{
    if (m_hKey != NULL)
    {
        RegCloseKey(m_hKey);
        m_hKey = NULL;
    }
}
