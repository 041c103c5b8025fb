#include "RegistryFaults.h"

#include "ImportHook.h"
#include "NativeRegistry.h"

#include <commctrl.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace
{
const int kKeyNameInformation = 3;
typedef LONG(NTAPI* NtQueryKeyFn)(HANDLE, int, PVOID, ULONG, PULONG);

struct State
{
    std::atomic<bool> bArmed{ false };
    std::atomic<RegistryFaults::Function> function{ RegistryFaults::kMalloc };
    std::atomic<int> nCall{ 0 };
    std::atomic<LONG> nError{ ERROR_SUCCESS };
    std::atomic<DWORD> dwThreadId{ 0 };
    std::atomic<int> nCalls{ 0 };
    std::atomic<bool> bInjected{ false };
    std::atomic<bool> bRefuseName{ false };
    std::atomic<bool> bNameRefused{ false };
    char szRefusedName[256] = {};
    std::atomic<LONG> nNameError{ ERROR_SUCCESS };
    std::atomic<bool> bGrow{ false };
    // Reads still to find it grown; below 0, every one.
    std::atomic<int> nGrowthsLeft{ -1 };
    WCHAR szGrowing[256] = {};
    std::atomic<bool> bBeforeReading{ false };
    WCHAR szBeforeReading[256] = {};
    std::function<void()> beforeReading;
    std::atomic<bool> bRefuseData{ false };
    std::atomic<LONG> nDataError{ ERROR_SUCCESS };
    WCHAR szDataRefused[256] = {};
    std::atomic<bool> bReadDisturbed{ false };
    std::atomic<DWORD> dwCountingThreadId{ 0 };
    std::atomic<int> counted[RegistryFaults::kFunctionCount] = {};
    void* originals[RegistryFaults::kFunctionCount] = {};
    std::mutex writesLock;
    std::vector<std::string> writes;
};
State g_state;
// Set, on a thread, while a hook does its own bookkeeping there, whose
// allocations are not the code under test's. (A TLS slot of Windows' own:
// MinGW's thread_local allocates with malloc on first use.)
const DWORD g_tlsBookkeeping = ::TlsAlloc();

// True when this call is the one to fail.
bool Hit(RegistryFaults::Function function)
{
    // Counting comes before the test for an armed call, so it works with nothing armed, and a call
    // that is then failed is counted too.
    if (g_state.dwCountingThreadId != 0 && ::GetCurrentThreadId() == g_state.dwCountingThreadId)
        ++g_state.counted[function];
    if (!g_state.bArmed || g_state.function != function || ::GetCurrentThreadId() != g_state.dwThreadId)
        return false;
    // Equality makes one call fail, not all from there on: with nCall 3, calls 1 and 2 pass, the
    // third fails and the fourth passes again, though bArmed is still true.
    if (++g_state.nCalls != g_state.nCall)
        return false;
    g_state.bInjected = true;
    return true;
}

// True when the write of this value is to fail.
bool RefusedName(const char* pszName)
{
    // Registry value names ignore case, so the comparison does too. The thread is not looked at:
    // unlike an armed call, this refusal holds for writes from any thread.
    if (!g_state.bRefuseName || _stricmp(pszName, g_state.szRefusedName) != 0)
        return false;
    g_state.bNameRefused = true;
    return true;
}

// Copies the name of a value that a hook watches into its buffer.
template <size_t N> void Watch(WCHAR (&szWatched)[N], const std::wstring& valueName)
{
    lstrcpynW(szWatched, valueName.c_str(), static_cast<int>(N));
}

template <typename Fn> Fn Original(RegistryFaults::Function function)
{
    return reinterpret_cast<Fn>(g_state.originals[function]);
}

// The types whose data the ANSI functions convert from UTF-16; other types are handed over byte
// for byte.
bool IsText(DWORD dwType)
{
    return dwType == REG_SZ || dwType == REG_EXPAND_SZ || dwType == REG_MULTI_SZ;
}

// The value exactly as stored, into a heap block of the process's own heap
// (malloc may be the function under test). Answers a Windows error code.
LONG ReadStored(HKEY hKey, LPCWSTR pszName, DWORD* pdwType, BYTE** ppData, DWORD* pcbData)
{
    static const NtQueryValueKeyFn pfnQuery = NtFunction<NtQueryValueKeyFn>("NtQueryValueKey");
    CountedName name(pszName, static_cast<size_t>(lstrlenW(pszName)));
    ULONG cbInfo = 0;
    LONG nStatus = pfnQuery(hKey, &name, kKeyValuePartialInformation, NULL, 0, &cbInfo);
    if (cbInfo == 0)
        return nStatus == static_cast<LONG>(0xC0000034) ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
    BYTE* pInfo = static_cast<BYTE*>(::HeapAlloc(::GetProcessHeap(), 0, cbInfo));
    if (pInfo == NULL)
        return ERROR_NOT_ENOUGH_MEMORY;
    nStatus = pfnQuery(hKey, &name, kKeyValuePartialInformation, pInfo, cbInfo, &cbInfo);
    const KeyValuePartialInformation* pValue = reinterpret_cast<const KeyValuePartialInformation*>(pInfo);
    *ppData = nStatus == 0 ? static_cast<BYTE*>(::HeapAlloc(::GetProcessHeap(), 0, pValue->DataLength + 1)) : NULL;
    if (*ppData == NULL)
    {
        ::HeapFree(::GetProcessHeap(), 0, pInfo);
        return nStatus == 0 ? ERROR_NOT_ENOUGH_MEMORY : ERROR_FILE_NOT_FOUND;
    }
    *pdwType = pValue->Type;
    *pcbData = pValue->DataLength;
    memcpy(*ppData, pValue->Data, pValue->DataLength);
    ::HeapFree(::GetProcessHeap(), 0, pInfo);
    return ERROR_SUCCESS;
}

// Hands back pSource as RegQueryValueEx does: the size always, the data when
// a buffer was given and they fit. Where they do not, Windows promises
// nothing of the buffer; it is filled with a pattern that no text ends in.
LONG Answer(const BYTE* pSource, DWORD cbSource, LPBYTE pData, LPDWORD pcbData)
{
    // With neither size nor buffer the caller only asks whether the value exists; a buffer of
    // unknown size cannot be filled.
    if (pcbData == NULL)
        return pData == NULL ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
    // The room has to be kept before the same variable is overwritten with the size of the data.
    const DWORD cbRoom = *pcbData;
    *pcbData = cbSource;
    if (pData == NULL)
        return ERROR_SUCCESS;
    // With 5 bytes stored and room for 3, the caller gets the size 5, three pattern bytes and
    // ERROR_MORE_DATA.
    if (cbSource > cbRoom)
    {
        memset(pData, 0xBD, cbRoom);
        return ERROR_MORE_DATA;
    }
    memcpy(pData, pSource, cbSource);
    return ERROR_SUCCESS;
}

// Shared by both query hooks: reads the stored bytes, converts text when bAnsi is set, and leaves
// the size and buffer rules to Answer. When the read fails, the caller's variables stay untouched.
LONG QueryAsWindows(HKEY hKey, LPCWSTR pszName, LPDWORD pdwType, LPBYTE pData, LPDWORD pcbData, bool bAnsi)
{
    DWORD dwType = 0;
    BYTE* pStored = NULL;
    DWORD cbStored = 0;
    const LONG nResult = ReadStored(hKey, pszName, &dwType, &pStored, &cbStored);
    if (nResult != ERROR_SUCCESS)
        return nResult;
    // Set before the size is judged, so the type is known even when the answer is ERROR_MORE_DATA.
    if (pdwType != NULL)
        *pdwType = dwType;
    LONG nAnswer;
    if (bAnsi && IsText(dwType))
    {
        // Windows converts exactly the characters stored. It counts no zero
        // byte that the text lacks, and adds one after it only when the buffer
        // has room; here none is ever added, as when the buffer is full.
        const LPCWSTR pszText = reinterpret_cast<LPCWSTR>(pStored);
        const int cchText = static_cast<int>(cbStored / sizeof(WCHAR));
        // The explicit length carries stored zeros across, also those inside a REG_MULTI_SZ, and
        // adds none. In a single-byte code page "ab" stored with its zero is 6 bytes, 3 characters
        // and 3 ANSI bytes; without it 4, 2 and 2. A length of 0 would make the conversion fail,
        // so empty text skips it.
        const int cbAnsi = cchText > 0 ? ::WideCharToMultiByte(CP_ACP, 0, pszText, cchText, NULL, 0, NULL, NULL) : 0;
        BYTE* pAnsi = static_cast<BYTE*>(::HeapAlloc(::GetProcessHeap(), 0, static_cast<SIZE_T>(cbAnsi) + 1));
        if (pAnsi == NULL)
        {
            ::HeapFree(::GetProcessHeap(), 0, pStored);
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        if (cbAnsi > 0)
            ::WideCharToMultiByte(CP_ACP, 0, pszText, cchText, reinterpret_cast<LPSTR>(pAnsi), cbAnsi, NULL, NULL);
        // The size that the caller sees is that of the converted text, not of the stored UTF-16.
        nAnswer = Answer(pAnsi, static_cast<DWORD>(cbAnsi), pData, pcbData);
        ::HeapFree(::GetProcessHeap(), 0, pAnsi);
    }
    else
    {
        nAnswer = Answer(pStored, cbStored, pData, pcbData);
    }
    ::HeapFree(::GetProcessHeap(), 0, pStored);
    return nAnswer;
}

// When the call is failed, the real function is not reached and phResult is left as it was.
LONG WINAPI HookRegOpenKeyExA(HKEY hKey, LPCSTR pszSubKey, DWORD dwOptions, REGSAM sam, PHKEY phResult)
{
    if (Hit(RegistryFaults::kRegOpenKeyExA))
        return g_state.nError;
    return Original<decltype(&::RegOpenKeyExA)>(RegistryFaults::kRegOpenKeyExA)(hKey, pszSubKey, dwOptions, sam,
                                                                                 phResult);
}

LONG WINAPI HookRegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR pszName, LPDWORD pcchName, LPDWORD pReserved,
                              LPDWORD pdwType, LPBYTE pData, LPDWORD pcbData)
{
    if (Hit(RegistryFaults::kRegEnumValueW))
        return g_state.nError;
    return Original<decltype(&::RegEnumValueW)>(RegistryFaults::kRegEnumValueW)(hKey, dwIndex, pszName, pcchName,
                                                                                 pReserved, pdwType, pData, pcbData);
}

LONG WINAPI HookRegQueryValueExA(HKEY hKey, LPCSTR pszName, LPDWORD, LPDWORD pdwType, LPBYTE pData, LPDWORD pcbData)
{
    if (Hit(RegistryFaults::kRegQueryValueExA))
        return g_state.nError;
    // On the stack, so that converting the name makes no malloc call that would be counted or
    // failed. It holds 16383 characters and the zero.
    WCHAR szName[16384];
    // A null name means the unnamed default value. A name that cannot be converted into the buffer
    // is answered as a value that does not exist.
    if (::MultiByteToWideChar(CP_ACP, 0, pszName != NULL ? pszName : "", -1, szName, 16384) == 0)
        return ERROR_FILE_NOT_FOUND;
    return QueryAsWindows(hKey, szName, pdwType, pData, pcbData, true);
}

LONG WINAPI HookRegQueryValueExW(HKEY hKey, LPCWSTR pszName, LPDWORD, LPDWORD pdwType, LPBYTE pData, LPDWORD pcbData)
{
    // First, so that the action may arm the refusal of this very call.
    if (g_state.bBeforeReading && lstrcmpiW(pszName != NULL ? pszName : L"", g_state.szBeforeReading) == 0)
    {
        g_state.bBeforeReading = false;
        ::TlsSetValue(g_tlsBookkeeping, reinterpret_cast<void*>(1));
        g_state.beforeReading();
        ::TlsSetValue(g_tlsBookkeeping, NULL);
    }
    if (Hit(RegistryFaults::kRegQueryValueExW))
        return g_state.nError;
    if (g_state.bRefuseData && pData != NULL && lstrcmpiW(pszName != NULL ? pszName : L"", g_state.szDataRefused) == 0)
    {
        g_state.bReadDisturbed = true;
        return g_state.nDataError;
    }
    if (g_state.bGrow && g_state.nGrowthsLeft != 0 && pData != NULL && pcbData != NULL &&
        lstrcmpiW(pszName != NULL ? pszName : L"", g_state.szGrowing) == 0)
    {
        DWORD cbNow = 0;
        const LONG nResult = QueryAsWindows(hKey, pszName, pdwType, NULL, &cbNow, false);
        if (nResult != ERROR_SUCCESS)
            return nResult;
        // A character more than there was room for.
        if (*pcbData < cbNow + sizeof(WCHAR))
        {
            if (g_state.nGrowthsLeft > 0)
                --g_state.nGrowthsLeft;
            g_state.bReadDisturbed = true;
            *pcbData = cbNow + sizeof(WCHAR);
            return ERROR_MORE_DATA;
        }
    }
    return QueryAsWindows(hKey, pszName != NULL ? pszName : L"", pdwType, pData, pcbData, false);
}

// The key's full path as the registry names it, "\\REGISTRY\\MACHINE\\...";
// a predefined root has none of its own.
std::string KeyPath(HKEY hKey)
{
    static const NtQueryKeyFn pfnQuery = NtFunction<NtQueryKeyFn>("NtQueryKey");
    // Predefined roots such as HKEY_LOCAL_MACHINE are constants starting at 0x80000000, not kernel
    // handles, so NtQueryKey cannot name them. The mask also drops the upper half of a 64-bit
    // handle, which may be sign-extended.
    if ((reinterpret_cast<ULONG_PTR>(hKey) & 0xF0000000) == 0x80000000)
        return "(predefined root)";
    // ULONGs give the alignment that the leading length needs. The array is zeroed and its last
    // WCHAR withheld from the query, so the name is followed by a zero.
    ULONG aInfo[1024] = {};
    ULONG cb = 0;
    if (pfnQuery(hKey, kKeyNameInformation, aInfo, sizeof aInfo - sizeof(WCHAR), &cb) != 0)
        return "(unknown key)";
    const LPCWSTR pszName = reinterpret_cast<LPCWSTR>(&aInfo[1]);
    char szPath[2048] = {};
    ::WideCharToMultiByte(CP_ACP, 0, pszName, static_cast<int>(aInfo[0] / sizeof(WCHAR)), szPath,
                          sizeof szPath - 1, NULL, NULL);
    return szPath;
}

// Its allocations are the hook's own: made with the flag set, names passed
// as they came.
void RecordWrite(HKEY hKey, const char* pszName)
{
    ::TlsSetValue(g_tlsBookkeeping, reinterpret_cast<void*>(1));
    // The flag is already set here and stays set until the push is done, because joining the
    // strings and growing the vector both may allocate. HookMalloc then neither counts nor fails
    // those calls.
    const std::string write = KeyPath(hKey) + "\\" + pszName;
    std::lock_guard<std::mutex> lock(g_state.writesLock);
    g_state.writes.push_back(write);
    ::TlsSetValue(g_tlsBookkeeping, NULL);
}

LONG WINAPI HookRegSetValueExA(HKEY hKey, LPCSTR pszName, DWORD dwReserved, DWORD dwType, const BYTE* pData,
                               DWORD cbData)
{
    // Recorded before either refusal is tested, so Writes also lists attempts that were failed.
    RecordWrite(hKey, pszName != NULL ? pszName : "");
    // An armed failure goes first: if it hits, its error is returned and the name refusal is not
    // noted.
    if (Hit(RegistryFaults::kRegSetValueExA))
        return g_state.nError;
    if (RefusedName(pszName != NULL ? pszName : ""))
        return g_state.nNameError;
    return Original<decltype(&::RegSetValueExA)>(RegistryFaults::kRegSetValueExA)(hKey, pszName, dwReserved, dwType,
                                                                                   pData, cbData);
}

LONG WINAPI HookRegSetValueExW(HKEY hKey, LPCWSTR pszName, DWORD dwReserved, DWORD dwType, const BYTE* pData,
                               DWORD cbData)
{
    // The ANSI form lets both write hooks share one record format and one refused name. The
    // original function still gets the wide name, so what is stored loses nothing.
    char szName[16384] = {};
    ::WideCharToMultiByte(CP_ACP, 0, pszName != NULL ? pszName : L"", -1, szName, sizeof szName - 1, NULL, NULL);
    RecordWrite(hKey, szName);
    if (Hit(RegistryFaults::kRegSetValueExW))
        return g_state.nError;
    if (RefusedName(szName))
        return g_state.nNameError;
    return Original<decltype(&::RegSetValueExW)>(RegistryFaults::kRegSetValueExW)(hKey, pszName, dwReserved, dwType,
                                                                                   pData, cbData);
}

void* __cdecl HookMalloc(size_t cb)
{
    // The flag is tested first; the other way round, the hooks' own allocations would shift the
    // numbering of the calls under test.
    if (::TlsGetValue(g_tlsBookkeeping) == NULL && Hit(RegistryFaults::kMalloc))
        return NULL;
    return Original<void*(__cdecl*)(size_t)>(RegistryFaults::kMalloc)(cb);
}

// The list view's messages for rows, which fail when it has no memory for
// them: inserting answers -1, the others FALSE or no text.
LRESULT WINAPI HookSendMessageA(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    const bool bRowMessage = nMsg == LVM_INSERTITEMA || nMsg == LVM_SETITEMA || nMsg == LVM_GETITEMA ||
                             nMsg == LVM_GETITEMTEXTA || nMsg == LVM_DELETEALLITEMS;
    // Other messages do not reach Hit, so they are neither counted nor failed. The error given to
    // Arm plays no part here, as these messages answer with an index or a success flag.
    if (bRowMessage && Hit(RegistryFaults::kListRowMessage))
        return nMsg == LVM_INSERTITEMA ? -1 : 0;
    return Original<decltype(&::SendMessageA)>(RegistryFaults::kListRowMessage)(hWnd, nMsg, wParam, lParam);
}
}

struct RegistryFaults::Hooks
{
    ImportHook open{ "advapi32.dll", "RegOpenKeyExA", reinterpret_cast<void*>(&HookRegOpenKeyExA) };
    ImportHook enumValue{ "advapi32.dll", "RegEnumValueW", reinterpret_cast<void*>(&HookRegEnumValueW) };
    ImportHook queryA{ "advapi32.dll", "RegQueryValueExA", reinterpret_cast<void*>(&HookRegQueryValueExA) };
    ImportHook queryW{ "advapi32.dll", "RegQueryValueExW", reinterpret_cast<void*>(&HookRegQueryValueExW) };
    ImportHook setValue{ "advapi32.dll", "RegSetValueExA", reinterpret_cast<void*>(&HookRegSetValueExA) };
    ImportHook setValueW{ "advapi32.dll", "RegSetValueExW", reinterpret_cast<void*>(&HookRegSetValueExW) };
    ImportHook malloc{ "msvcrt.dll", "malloc", reinterpret_cast<void*>(&HookMalloc) };
    ImportHook sendMessage{ "user32.dll", "SendMessageA", reinterpret_cast<void*>(&HookSendMessageA) };

    const ImportHook* At(Function function) const
    {
        // The order must be that of the Function enum, which is the index. A new function needs
        // its entry here, in Name and in the enum before kFunctionCount.
        const ImportHook* hooks[] = { &open, &enumValue, &queryA, &queryW, &setValue, &setValueW, &malloc, &sendMessage };
        return hooks[function];
    }
};

const char* RegistryFaults::Name(Function function)
{
    static const char* const names[] = { "RegOpenKeyExA",  "RegEnumValueW",  "RegQueryValueExA", "RegQueryValueExW",
                                         "RegSetValueExA", "RegSetValueExW", "malloc",           "SendMessageA (list rows)" };
    return names[function];
}

RegistryFaults::RegistryFaults() : m_pHooks(new Hooks)
{
    g_state.bInjected = false;
    g_state.bNameRefused = false;
    g_state.bReadDisturbed = false;
    for (int i = 0; i < kFunctionCount; ++i)
        g_state.originals[i] = m_pHooks->At(static_cast<Function>(i))->Original();
}

// The body runs before m_pHooks is destroyed, so the faults are switched off while the hooks still
// exist.
RegistryFaults::~RegistryFaults()
{
    Disarm();
}

// One hook that is not in place makes the answer false, since calls of that function would go
// unseen.
bool RegistryFaults::Installed() const
{
    for (int i = 0; i < kFunctionCount; ++i)
        if (!m_pHooks->At(static_cast<Function>(i))->Installed())
            return false;
    return true;
}

// Replaces any earlier armed call. bArmed goes off first and on last, so that a hook starting
// meanwhile on another thread does not act on half-changed settings.
void RegistryFaults::Arm(Function function, int nCall, LONG nError, DWORD dwThreadId)
{
    g_state.bArmed = false;
    g_state.function = function;
    g_state.nCall = nCall;
    g_state.nError = nError;
    g_state.dwThreadId = dwThreadId;
    g_state.nCalls = 0;
    g_state.bInjected = false;
    g_state.bArmed = true;
}

void RegistryFaults::RefuseWritesOf(const std::string& valueName, LONG nError)
{
    g_state.bRefuseName = false;
    // Keeps at most 255 characters and a zero; a longer name is cut and would no longer match.
    lstrcpynA(g_state.szRefusedName, valueName.c_str(), sizeof g_state.szRefusedName);
    g_state.nNameError = nError;
    g_state.bNameRefused = false;
    g_state.bRefuseName = true;
}

void RegistryFaults::GrowWhileRead(const std::wstring& valueName, int nReads)
{
    g_state.bGrow = false;
    Watch(g_state.szGrowing, valueName);
    g_state.nGrowthsLeft = nReads;
    g_state.bReadDisturbed = false;
    g_state.bGrow = true;
}

void RegistryFaults::BeforeReading(const std::wstring& valueName, std::function<void()> action)
{
    g_state.bBeforeReading = false;
    Watch(g_state.szBeforeReading, valueName);
    g_state.beforeReading = std::move(action);
    g_state.bBeforeReading = true;
}

void RegistryFaults::RefuseDataReadsOf(const std::wstring& valueName, LONG nError)
{
    g_state.bRefuseData = false;
    Watch(g_state.szDataRefused, valueName);
    g_state.nDataError = nError;
    g_state.bReadDisturbed = false;
    g_state.bRefuseData = true;
}

// Counting stops while the counters are cleared, so each starts from 0 for the new thread.
void RegistryFaults::Count(DWORD dwThreadId)
{
    g_state.dwCountingThreadId = 0;
    for (std::atomic<int>& nCounted : g_state.counted)
        nCounted = 0;
    g_state.dwCountingThreadId = dwThreadId;
}

void RegistryFaults::Disarm()
{
    g_state.bArmed = false;
    g_state.bRefuseName = false;
    g_state.bGrow = false;
    g_state.bBeforeReading = false;
    g_state.bRefuseData = false;
    g_state.dwCountingThreadId = 0;
}

bool RegistryFaults::Injected() const
{
    return g_state.bInjected;
}

bool RegistryFaults::NameRefused() const
{
    return g_state.bNameRefused;
}

bool RegistryFaults::ReadDisturbed() const
{
    return g_state.bReadDisturbed;
}

void RegistryFaults::ForgetRefusals()
{
    g_state.bInjected = false;
    g_state.bNameRefused = false;
    g_state.bReadDisturbed = false;
}

int RegistryFaults::Counted(Function function) const
{
    return g_state.counted[function];
}

// Copied under the lock, so a write recorded on another thread cannot change the list during the
// copy.
std::vector<std::string> RegistryFaults::Writes() const
{
    std::lock_guard<std::mutex> lock(g_state.writesLock);
    return g_state.writes;
}

void RegistryFaults::ClearWrites()
{
    std::lock_guard<std::mutex> lock(g_state.writesLock);
    g_state.writes.clear();
}
