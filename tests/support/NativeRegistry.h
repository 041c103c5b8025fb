#pragma once

#include <windows.h>

#include <string>

// The registry as ntdll keeps it, for what the Win32 functions cannot do:
// a value's exact bytes, and names that hold a zero character.

// A name counted in bytes, as ntdll takes it, so that it may hold a zero.
struct CountedName
{
    USHORT Length;
    USHORT MaximumLength;
    PCWSTR Buffer;

    CountedName(PCWSTR pszName, size_t cchName)
        : Length(static_cast<USHORT>(cchName * sizeof(WCHAR))), MaximumLength(Length), Buffer(pszName)
    {
    }
    explicit CountedName(const std::wstring& name) : CountedName(name.c_str(), name.size()) {}
};

// What NtQueryValueKey answers for a value: its type and exact bytes.
struct KeyValuePartialInformation
{
    ULONG TitleIndex;
    ULONG Type;
    ULONG DataLength;
    UCHAR Data[1];
};
const int kKeyValuePartialInformation = 2;

typedef LONG(NTAPI* NtQueryValueKeyFn)(HANDLE, CountedName*, int, PVOID, ULONG, PULONG);
typedef LONG(NTAPI* NtSetValueKeyFn)(HANDLE, CountedName*, ULONG, ULONG, const void*, ULONG);
typedef LONG(NTAPI* NtDeleteValueKeyFn)(HANDLE, CountedName*);

template <typename Fn> Fn NtFunction(const char* pszName)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("ntdll.dll"), pszName)));
}
