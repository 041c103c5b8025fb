#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The registry, allocation and list-row calls of the code under test, taken
// over through this executable's imports for the object's lifetime:
// - registry reads as Windows answers them, where Wine differs: a text value
//   stored without its zero byte comes back as stored, where Wine adds one;
// - every value written, recorded;
// - and, once armed, the nth call of one function made on one thread
//   failed, as Windows fails it when it refuses the call.
class RegistryFaults
{
public:
    enum Function
    {
        kRegOpenKeyExA,
        kRegEnumValueW,
        kRegQueryValueExA,
        kRegQueryValueExW,
        kRegSetValueExA,
        kRegSetValueExW,
        kMalloc,
        // SendMessageA with a list view's row messages.
        kListRowMessage,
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
    // Besides, every write of the value of that name fails with nError, as
    // when a policy holds the value: until Disarm.
    void RefuseWritesOf(const std::string& valueName, LONG nError);
    // Besides, until Disarm, every read of the value of that name through
    // RegQueryValueExW finds it grown since its size was asked: ERROR_MORE_DATA
    // for any buffer of that size, as when another program keeps writing it;
    // with nReads of 0 or more, only that many reads, as when it wrote the
    // value once.
    void GrowWhileRead(const std::wstring& valueName, int nReads = -1);
    // Besides, until Disarm, action runs once just before the first read of
    // the value of that name through RegQueryValueExW, as when another
    // program changes the key between the enumeration and the read. It may
    // Arm the refusal of that read, as its first call.
    void BeforeReading(const std::wstring& valueName, std::function<void()> action);
    // Besides, until Disarm, every read of the data of the value of that name
    // through RegQueryValueExW fails with nError, where a read of its size
    // alone (no buffer) still answers: Windows refusing the read that follows.
    void RefuseDataReadsOf(const std::wstring& valueName, LONG nError);
    // From now on, until Disarm, the calls of every function on the thread
    // dwThreadId are counted, as Arm numbers them.
    void Count(DWORD dwThreadId = ::GetCurrentThreadId());
    void Disarm();
    // Whether the armed call came and was refused.
    bool Injected() const;
    // Whether a write of the value that RefuseWritesOf names was refused.
    bool NameRefused() const;
    // Whether a read of the value that GrowWhileRead or RefuseDataReadsOf
    // names was answered as they say, since the last of them was called.
    bool ReadDisturbed() const;
    // The three answer false again until the next refusal.
    void ForgetRefusals();
    // The calls of function that Count has seen since it was last started.
    int Counted(Function function) const;

    // Every value written through RegSetValueExA or RegSetValueExW since the
    // last ClearWrites, as the key's full registry path, a backslash and the
    // value's name.
    std::vector<std::string> Writes() const;
    void ClearWrites();

private:
    struct Hooks;
    std::unique_ptr<Hooks> m_pHooks;
};
