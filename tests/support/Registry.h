#pragma once

#include <windows.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// A registry value as the registry stores it: its type and its exact bytes.
struct RegValue
{
    DWORD type = REG_NONE;
    std::vector<BYTE> data;

    bool operator==(const RegValue& other) const { return type == other.type && data == other.data; }
    bool operator!=(const RegValue& other) const { return !(*this == other); }
    // The bytes as characters.
    std::string Text() const { return std::string(data.begin(), data.end()); }
};
std::ostream& operator<<(std::ostream& os, const RegValue& value);
std::ostream& operator<<(std::ostream& os, const std::optional<RegValue>& value);

// REG_SZ of text and its terminating zero byte, as a correct writer stores it.
RegValue Sz(const std::string& text);
// Any type with exactly these bytes.
RegValue Raw(DWORD type, const std::string& bytes);
RegValue Dword(DWORD value);
// REG_SZ of text and its terminating zero as the registry keeps it, and as
// the Unicode functions read it back: UTF-16, whatever the ANSI code page.
RegValue WideSz(const std::wstring& text);
// text, nTimes over: the long names and lines that the tests write and
// expect, written out.
std::string Repeated(const std::string& text, size_t nTimes);

// A key below HKEY_LOCAL_MACHINE, read and written with the raw registry
// functions, independently of the code under test.
class TestKey
{
public:
    explicit TestKey(std::string path) : m_path(std::move(path)) {}

    const std::string& Path() const { return m_path; }
    // Creates the key when it is missing.
    void Create() const;
    void Set(const std::string& name, const RegValue& value) const;
    // REG_SZ through the Unicode functions, for text the ANSI code page lacks.
    void SetWide(const std::wstring& name, const std::wstring& text) const;
    std::optional<std::wstring> GetWide(const std::wstring& name) const;
    // A value's type and bytes as stored, through the Unicode functions: the
    // ANSI ones would hand back the code page's image of text and names. A
    // name with a zero character in it is read with the native API.
    std::optional<RegValue> GetStored(const std::wstring& name) const;
    // A value whose name may hold a zero character, as a program that hides
    // a value writes it with the native API: the Win32 functions stop at
    // the first zero, so no value so named can be read or written by them.
    void SetNative(const std::wstring& name, const RegValue& value) const;
    // The names as stored, whole, in the registry's enumeration order.
    std::vector<std::wstring> WideNames() const;
    std::map<std::wstring, RegValue> StoredValueMap() const;
    // The unnamed default value is addressed with an empty name.
    std::optional<RegValue> Get(const std::string& name) const;
    void Remove(const std::string& name) const;
    void RemoveAll() const;
    // The value names in the registry's enumeration order.
    std::vector<std::string> Names() const;
    std::vector<std::pair<std::string, RegValue>> Values() const;
    // The same by name, for comparing a whole key with what it must hold.
    std::map<std::string, RegValue> ValueMap() const;
    // Lets everybody read the key and nobody write it, as for a user without
    // administrator rights; AllowAll gives everybody full access back.
    void DenyWrite() const;
    // Lets nobody read or write the key, only give the rights back.
    void DenyAll() const;
    void AllowAll() const;

private:
    std::string m_path;
};

// A fresh key HKLM\SOFTWARE\VantrelTests\<name>, deleted with its subkeys when
// the object goes.
class ScratchKey : public TestKey
{
public:
    explicit ScratchKey(const std::string& name);
    ~ScratchKey();
    ScratchKey(const ScratchKey&) = delete;
    ScratchKey& operator=(const ScratchKey&) = delete;
};

// The real AeDebug key, emptied for a test and given back exactly as it was:
// its values and its security.
class AeDebugKey : public TestKey
{
public:
    AeDebugKey();
    ~AeDebugKey();
    AeDebugKey(const AeDebugKey&) = delete;
    AeDebugKey& operator=(const AeDebugKey&) = delete;

    // Deletes the key itself; it comes back with its values afterwards.
    void Delete() const;

private:
    std::vector<std::pair<std::string, RegValue>> m_saved;
    std::vector<BYTE> m_savedSecurity;
};

extern const char kAeDebugPath[];

// The AeDebug key as the registry names it, "\\REGISTRY\\MACHINE\\...": the
// view that this process sees, which for a 32-bit process on 64-bit Windows
// is the Wow6432Node twin of the key.
std::string AeDebugFullPath();

// The number of handles this process holds open, found by asking Windows
// about every small handle value: Wine's GetProcessHandleCount answers 0.
int OpenHandleCount();
