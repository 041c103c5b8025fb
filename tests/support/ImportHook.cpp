/*
 * Redirects a function that the executable imports by overwriting its entry in the import address
 * table. The constructor walks the executable's import descriptors to the named DLL, finds the
 * entry that holds the function's address and keeps the entry and its old value for the destructor
 * to write back. If nothing matches, m_pSlot stays NULL and nothing is changed.
 */
#include "ImportHook.h"

namespace
{
void WriteSlot(void** pSlot, void* pValue)
{
    // The table may lie in read-only memory, so the page is made writable for the store and then
    // given its old protection again.
    DWORD dwOld = 0;
    ::VirtualProtect(pSlot, sizeof *pSlot, PAGE_READWRITE, &dwOld);
    *pSlot = pValue;
    ::VirtualProtect(pSlot, sizeof *pSlot, dwOld, &dwOld);
}
}

ImportHook::ImportHook(const char* pszDll, const char* pszFunction, void* pReplacement)
{
    BYTE* pBase = reinterpret_cast<BYTE*>(::GetModuleHandleA(NULL));
    const IMAGE_DOS_HEADER* pDos = reinterpret_cast<const IMAGE_DOS_HEADER*>(pBase);
    const IMAGE_NT_HEADERS* pNt = reinterpret_cast<const IMAGE_NT_HEADERS*>(pBase + pDos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = pNt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    const HMODULE hDll = ::GetModuleHandleA(pszDll);
    void* pTarget = hDll != NULL ? reinterpret_cast<void*>(::GetProcAddress(hDll, pszFunction)) : NULL;
    if (dir.VirtualAddress == 0 || pTarget == NULL)
        return;
    for (const IMAGE_IMPORT_DESCRIPTOR* pDesc =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(pBase + dir.VirtualAddress);
         pDesc->Name != 0; ++pDesc)
    {
        if (lstrcmpiA(reinterpret_cast<const char*>(pBase + pDesc->Name), pszDll) != 0)
            continue;
        for (void** pSlot = reinterpret_cast<void**>(pBase + pDesc->FirstThunk); *pSlot != NULL; ++pSlot)
        {
            // The loader has already filled these entries with addresses, so the function is found
            // by address and not by name.
            if (*pSlot == pTarget)
            {
                m_pSlot = pSlot;
                m_pOriginal = pTarget;
                WriteSlot(pSlot, pReplacement);
                return;
            }
        }
    }
}

ImportHook::~ImportHook()
{
    if (m_pSlot != NULL)
        WriteSlot(m_pSlot, m_pOriginal);
}
