#pragma once

#include <windows.h>

// Points this executable's import of one function at a replacement for the
// object's lifetime. The code under test is linked into the executable, so
// its calls of that function go through this import and reach the
// replacement, which can watch them and call Original() to pass them on.
class ImportHook
{
public:
    ImportHook(const char* pszDll, const char* pszFunction, void* pReplacement);
    ~ImportHook();
    ImportHook(const ImportHook&) = delete;
    ImportHook& operator=(const ImportHook&) = delete;

    bool Installed() const { return m_pSlot != NULL; }
    void* Original() const { return m_pOriginal; }

private:
    void** m_pSlot = NULL;
    void* m_pOriginal = NULL;
};
