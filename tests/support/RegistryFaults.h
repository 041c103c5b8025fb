#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

// The registry and allocation calls of the code under test, taken over
// through this executable's imports for the object's lifetime:
// - as Windows answers them, where Wine differs: a text value stored without
//   its zero byte comes back as stored, where Wine adds one;
// - and, once armed, failing the nth call of one function made on one
//   thread, with the error Windows gives when it refuses that call.
class RegistryFaults
{
public:
    enum Function
    {
        kRegOpenKeyExA,
        kRegEnumValueA,
        kRegQueryValueExA,
        kRegQueryValueExW,
        kRegSetValueExA,
        kMalloc,
        kFunctionCount
    };
    static const char* Name(Function function);

    RegistryFaults();
    ~RegistryFaults();
    RegistryFaults(const RegistryFaults&) = delete;
    RegistryFaults& operator=(const RegistryFaults&) = delete;

    bool Installed() const;

    // From now on the nCall-th call (counting from 1) of function on the
    // thread dwThreadId fails with dwError (malloc answers NULL).
    void Arm(Function function, int nCall, LONG nError, DWORD dwThreadId = ::GetCurrentThreadId());
    void Disarm();
    // Whether the armed call came and was refused.
    bool Injected() const;

    // Every value written through RegSetValueExA since the last ClearWrites,
    // as the key's full registry path, a backslash and the value's name.
    std::vector<std::string> Writes() const;
    void ClearWrites();

private:
    struct Hooks;
    std::unique_ptr<Hooks> m_pHooks;
};
