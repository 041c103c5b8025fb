#pragma once

#include <windows.h>

// Owns a kernel handle: a process, a thread.
class BenchHandle
{
public:
    explicit BenchHandle(HANDLE h = NULL) : m_h(h) {}
    ~BenchHandle()
    {
        if (m_h != NULL && m_h != INVALID_HANDLE_VALUE)
            ::CloseHandle(m_h);
    }
    BenchHandle(const BenchHandle&) = delete;
    BenchHandle& operator=(const BenchHandle&) = delete;

    HANDLE Get() const { return m_h; }

private:
    HANDLE m_h;
};

// Owns an open registry key.
class BenchKey
{
public:
    BenchKey() = default;
    ~BenchKey()
    {
        if (m_h != NULL)
            ::RegCloseKey(m_h);
    }
    BenchKey(const BenchKey&) = delete;
    BenchKey& operator=(const BenchKey&) = delete;

    LONG Open(HKEY hRoot, LPCSTR pszPath, REGSAM sam)
    {
        return ::RegOpenKeyExA(hRoot, pszPath, 0, sam, &m_h);
    }
    HKEY Get() const { return m_h; }

private:
    HKEY m_h = NULL;
};

// The key that both dialogs list.
inline const char* AeDebugKeyPath()
{
    return "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug";
}

// The values that are not debuggers: the unnamed default, "Auto" and
// "UserDebuggerHotKey", whatever their case.
inline bool IsListedValueName(LPCSTR pszName)
{
    return pszName[0] != '\0' && ::lstrcmpiA(pszName, "Auto") != 0 && ::lstrcmpiA(pszName, "UserDebuggerHotKey") != 0;
}
