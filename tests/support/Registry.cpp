#include "Registry.h"

#include "NativeRegistry.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <iomanip>
#include <sddl.h>

const char kAeDebugPath[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug";

// The kernel's name for the key that kAeDebugPath leads to. A 32-bit process on 64-bit Windows is
// sent to the branch under Wow6432Node, so the name has to say so there.
std::string AeDebugFullPath()
{
    BOOL bWow64 = FALSE;
    if (!::IsWow64Process(::GetCurrentProcess(), &bWow64))
        ADD_FAILURE() << "IsWow64Process failed";
    return std::string("\\REGISTRY\\MACHINE\\SOFTWARE\\") + (bWow64 ? "Wow6432Node\\" : "") +
           "Microsoft\\Windows NT\\CurrentVersion\\AeDebug";
}

namespace
{
class KeyHandle
{
public:
    KeyHandle(const std::string& path, REGSAM sam)
    {
        m_result = ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, sam, &m_hKey);
        if (m_result != ERROR_SUCCESS)
            m_hKey = NULL;
    }
    ~KeyHandle()
    {
        if (m_hKey != NULL)
            ::RegCloseKey(m_hKey);
    }
    KeyHandle(const KeyHandle&) = delete;
    KeyHandle& operator=(const KeyHandle&) = delete;

    HKEY Get() const { return m_hKey; }
    LONG Result() const { return m_result; }

private:
    HKEY m_hKey = NULL;
    LONG m_result;
};

// Deletes the value of that whole name; an NTSTATUS, 0 on success.
LONG DeleteNative(HKEY hKey, const std::wstring& name)
{
    static const NtDeleteValueKeyFn pfnDelete = NtFunction<NtDeleteValueKeyFn>("NtDeleteValueKey");
    CountedName native(name);
    return pfnDelete(hKey, &native);
}

std::optional<RegValue> GetNative(HKEY hKey, const std::wstring& name)
{
    static const NtQueryValueKeyFn pfnQuery = NtFunction<NtQueryValueKeyFn>("NtQueryValueKey");
    CountedName native(name);
    ULONG cb = 0;
    pfnQuery(hKey, &native, kKeyValuePartialInformation, NULL, 0, &cb);
    if (cb < offsetof(KeyValuePartialInformation, Data))
        return std::nullopt;
    std::vector<ULONG> buffer(cb / sizeof(ULONG) + 1);
    if (pfnQuery(hKey, &native, kKeyValuePartialInformation, buffer.data(), cb, &cb) != 0)
        return std::nullopt;
    const KeyValuePartialInformation* pInfo = reinterpret_cast<const KeyValuePartialInformation*>(buffer.data());
    return RegValue{ pInfo->Type, std::vector<BYTE>(pInfo->Data, pInfo->Data + pInfo->DataLength) };
}
}

std::ostream& operator<<(std::ostream& os, const RegValue& value)
{
    os << "type " << value.type << ", " << value.data.size() << " bytes [";
    // The cast makes each byte print as a number and not as a character: Sz("A") shows as "type 1,
    // 2 bytes [41 00]".
    for (size_t i = 0; i < value.data.size(); ++i)
        os << (i ? " " : "") << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(value.data[i])
           << std::dec;
    return os << "]";
}

std::ostream& operator<<(std::ostream& os, const std::optional<RegValue>& value)
{
    if (!value)
        return os << "(no value)";
    return os << *value;
}

// The terminating zero is part of the data, so "ab" makes three bytes.
RegValue Sz(const std::string& text)
{
    RegValue value{ REG_SZ, std::vector<BYTE>(text.begin(), text.end()) };
    value.data.push_back(0);
    return value;
}

// Nothing is added, so this can make text without a terminator, or with zero bytes inside it.
RegValue Raw(DWORD type, const std::string& bytes)
{
    return RegValue{ type, std::vector<BYTE>(bytes.begin(), bytes.end()) };
}

RegValue Dword(DWORD dw)
{
    // The bytes as they lie in memory, lowest first: 0x12345678 gives 78 56 34 12.
    const BYTE* p = reinterpret_cast<const BYTE*>(&dw);
    return RegValue{ REG_DWORD, std::vector<BYTE>(p, p + sizeof dw) };
}

// UTF-16 bytes with their terminator, so L"ab" makes six. GetStored answers text in this form, as
// it reads through the wide function.
RegValue WideSz(const std::wstring& text)
{
    const BYTE* p = reinterpret_cast<const BYTE*>(text.c_str());
    return RegValue{ REG_SZ, std::vector<BYTE>(p, p + (text.size() + 1) * sizeof(WCHAR)) };
}

std::string Repeated(const std::string& text, size_t nTimes)
{
    std::string repeated;
    for (size_t i = 0; i < nTimes; ++i)
        repeated += text;
    return repeated;
}

// A key that exists already is opened and keeps its values.
void TestKey::Create() const
{
    HKEY hKey = NULL;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, m_path.c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &hKey, NULL),
              ERROR_SUCCESS)
        << m_path;
    ::RegCloseKey(hKey);
}

void TestKey::Set(const std::string& name, const RegValue& value) const
{
    KeyHandle key(m_path, KEY_SET_VALUE);
    ASSERT_EQ(key.Result(), ERROR_SUCCESS) << m_path;
    // Given text whose last byte is not zero, the registry stores one byte
    // more when the byte after the data is zero, taking it for a forgotten
    // terminator; a byte that is not zero after the data keeps the size exact.
    std::vector<BYTE> bytes = value.data;
    // The size passed below is that of value.data, so this byte is never stored.
    bytes.push_back(0xFF);
    ASSERT_EQ(::RegSetValueExA(key.Get(), name.c_str(), 0, value.type, bytes.data(),
                               static_cast<DWORD>(value.data.size())),
              ERROR_SUCCESS)
        << name;
}

void TestKey::SetWide(const std::wstring& name, const std::wstring& text) const
{
    KeyHandle key(m_path, KEY_SET_VALUE);
    ASSERT_EQ(::RegSetValueExW(key.Get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                               static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR))),
              ERROR_SUCCESS);
}

std::optional<std::wstring> TestKey::GetWide(const std::wstring& name) const
{
    KeyHandle key(m_path, KEY_QUERY_VALUE);
    WCHAR szText[1024] = {};
    // One character less than the buffer holds, so the zeros it began with end the text even if
    // the stored data have no terminator. Data of more than 2046 bytes make the query fail, and
    // the answer is nullopt.
    DWORD cb = sizeof szText - sizeof(WCHAR);
    if (key.Get() == NULL ||
        ::RegQueryValueExW(key.Get(), name.c_str(), NULL, NULL, reinterpret_cast<LPBYTE>(szText), &cb) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(szText);
}

void TestKey::SetNative(const std::wstring& name, const RegValue& value) const
{
    static const NtSetValueKeyFn pfnSet = NtFunction<NtSetValueKeyFn>("NtSetValueKey");
    KeyHandle key(m_path, KEY_SET_VALUE);
    ASSERT_EQ(key.Result(), ERROR_SUCCESS) << m_path;
    CountedName native(name);
    ASSERT_EQ(pfnSet(key.Get(), &native, 0, value.type, value.data.data(), static_cast<ULONG>(value.data.size())), 0);
}

std::optional<RegValue> TestKey::GetStored(const std::wstring& name) const
{
    KeyHandle key(m_path, KEY_QUERY_VALUE);
    if (key.Get() == NULL)
        return std::nullopt;
    if (name.find(L'\0') != std::wstring::npos)
        return GetNative(key.Get(), name);
    RegValue value;
    DWORD cb = 0;
    if (::RegQueryValueExW(key.Get(), name.c_str(), NULL, &value.type, NULL, &cb) != ERROR_SUCCESS)
        return std::nullopt;
    value.data.resize(cb);
    if (::RegQueryValueExW(key.Get(), name.c_str(), NULL, &value.type, value.data.data(), &cb) != ERROR_SUCCESS)
        return std::nullopt;
    value.data.resize(cb);
    return value;
}

std::vector<std::wstring> TestKey::WideNames() const
{
    std::vector<std::wstring> names;
    KeyHandle key(m_path, KEY_QUERY_VALUE);
    if (key.Get() == NULL)
        return names;
    for (DWORD i = 0;; ++i)
    {
        // A value name has at most 16383 characters, which leaves room for the terminator.
        WCHAR szName[16384];
        // Set again for each name, because the call replaces the buffer's size with the length of
        // the name.
        DWORD cch = sizeof szName / sizeof szName[0];
        if (::RegEnumValueW(key.Get(), i, szName, &cch, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
            break;
        names.emplace_back(szName, cch);
    }
    return names;
}

// In the order of the names, not the registry's. A value that cannot be read is left out.
std::map<std::wstring, RegValue> TestKey::StoredValueMap() const
{
    std::map<std::wstring, RegValue> values;
    for (const std::wstring& name : WideNames())
        if (std::optional<RegValue> value = GetStored(name))
            values[name] = *value;
    return values;
}

// Like GetStored, but through the ANSI function, which converts text to the ANSI code page; other
// types come as they are stored.
std::optional<RegValue> TestKey::Get(const std::string& name) const
{
    KeyHandle key(m_path, KEY_QUERY_VALUE);
    if (key.Get() == NULL)
        return std::nullopt;
    RegValue value;
    DWORD cb = 0;
    if (::RegQueryValueExA(key.Get(), name.c_str(), NULL, &value.type, NULL, &cb) != ERROR_SUCCESS)
        return std::nullopt;
    value.data.resize(cb);
    if (::RegQueryValueExA(key.Get(), name.c_str(), NULL, &value.type, value.data.data(), &cb) != ERROR_SUCCESS)
        return std::nullopt;
    value.data.resize(cb);
    return value;
}

void TestKey::Remove(const std::string& name) const
{
    KeyHandle key(m_path, KEY_SET_VALUE);
    ::RegDeleteValueA(key.Get(), name.c_str());
}

void TestKey::RemoveAll() const
{
    // By the names as the registry keeps them: a name that the ANSI code
    // page lacks names no value in the ANSI functions. Deleting shifts the
    // indices: the first value, until there is none.
    KeyHandle key(m_path, KEY_QUERY_VALUE | KEY_SET_VALUE);
    for (;;)
    {
        WCHAR szName[16384];
        DWORD cch = sizeof szName / sizeof szName[0];
        // By the whole name: a zero character in it would make the Win32
        // function delete the value named by the part before it.
        if (key.Get() == NULL || ::RegEnumValueW(key.Get(), 0, szName, &cch, NULL, NULL, NULL, NULL) != ERROR_SUCCESS ||
            DeleteNative(key.Get(), std::wstring(szName, cch)) != 0)
            break;
    }
    Remove("");
}

std::vector<std::string> TestKey::Names() const
{
    std::vector<std::string> names;
    KeyHandle key(m_path, KEY_QUERY_VALUE);
    if (key.Get() == NULL)
        return names;
    for (DWORD i = 0;; ++i)
    {
        char szName[16384];
        DWORD cch = sizeof szName;
        if (::RegEnumValueA(key.Get(), i, szName, &cch, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
            break;
        names.emplace_back(szName, cch);
    }
    return names;
}

// In the order in which the registry lists them, which ExpectedRows and the restoring in
// AeDebugKey follow.
std::vector<std::pair<std::string, RegValue>> TestKey::Values() const
{
    std::vector<std::pair<std::string, RegValue>> values;
    for (const std::string& name : Names())
        if (std::optional<RegValue> value = Get(name))
            values.emplace_back(name, *value);
    return values;
}

std::map<std::string, RegValue> TestKey::ValueMap() const
{
    std::map<std::string, RegValue> values;
    for (const auto& [name, value] : Values())
        values[name] = value;
    return values;
}

// Deletes first what an interrupted run may have left; the result is ignored, as there is usually
// nothing to delete. The check is an EXPECT because the ASSERT macros return from the function,
// which a constructor does not allow.
ScratchKey::ScratchKey(const std::string& name) : TestKey("SOFTWARE\\VantrelTests\\" + name)
{
    ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, Path().c_str());
    HKEY hKey = NULL;
    EXPECT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, Path().c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &hKey, NULL),
              ERROR_SUCCESS);
    if (hKey != NULL)
        ::RegCloseKey(hKey);
}

ScratchKey::~ScratchKey()
{
    ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, Path().c_str());
}

AeDebugKey::AeDebugKey() : TestKey(kAeDebugPath)
{
    HKEY hKey = NULL;
    EXPECT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kAeDebugPath, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &hKey, NULL),
              ERROR_SUCCESS);
    if (hKey != NULL)
    {
        // The first call has no buffer and only tells the size needed. If the access list cannot
        // be read, m_savedSecurity stays empty and the destructor leaves the list alone.
        DWORD cb = 0;
        ::RegGetKeySecurity(hKey, DACL_SECURITY_INFORMATION, NULL, &cb);
        m_savedSecurity.resize(cb);
        if (cb == 0 || ::RegGetKeySecurity(hKey, DACL_SECURITY_INFORMATION, m_savedSecurity.data(), &cb) !=
                           ERROR_SUCCESS)
            m_savedSecurity.clear();
        ::RegCloseKey(hKey);
    }
    // Must come before RemoveAll, as this is the only copy of the values that the destructor can
    // put back.
    m_saved = Values();
    if (std::optional<RegValue> defaultValue = Get(""))
        m_saved.emplace_back("", *defaultValue);
    RemoveAll();
}

AeDebugKey::~AeDebugKey()
{
    // A test may have deleted the key, so it is made again if need be. Asking only for KEY_READ
    // lets this work on a key that denies writing; if even that is refused, the key exists and the
    // access list below opens it up.
    HKEY hKey = NULL;
    if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kAeDebugPath, 0, NULL, 0, KEY_READ, NULL, &hKey, NULL) == ERROR_SUCCESS)
        ::RegCloseKey(hKey);
    // The owner may always rewrite the access list, so a key made read-only
    // by DenyWrite can be given back.
    if (!m_savedSecurity.empty())
    {
        KeyHandle key(kAeDebugPath, WRITE_DAC);
        EXPECT_EQ(::RegSetKeySecurity(key.Get(), DACL_SECURITY_INFORMATION, m_savedSecurity.data()), ERROR_SUCCESS);
    }
    // Removes what the test left behind; values that are not among the saved ones would otherwise
    // stay.
    RemoveAll();
    for (const auto& [name, value] : m_saved)
        Set(name, value);
}

namespace
{
void SetDacl(const std::string& path, const char* pszSddl)
{
    PSECURITY_DESCRIPTOR pSecurity = NULL;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorA(pszSddl, SDDL_REVISION_1, &pSecurity, NULL));
    // Asks for WRITE_DAC alone, because the list in force may grant nothing more. That is how
    // AllowAll gets through after DenyAll.
    KeyHandle key(path, WRITE_DAC);
    const LONG nResult = ::RegSetKeySecurity(key.Get(), DACL_SECURITY_INFORMATION, pSecurity);
    ::LocalFree(pSecurity);
    // Checked only after LocalFree, since a failed ASSERT returns at once and would leak the
    // descriptor.
    ASSERT_EQ(nResult, ERROR_SUCCESS) << path;
}
}

void TestKey::DenyWrite() const
{
    // The list has one entry, which lets everybody read. What no entry grants is refused, so
    // opening the key for KEY_SET_VALUE fails while queries go on working.
    SetDacl(m_path, "D:(A;;KR;;;WD)");
}

void TestKey::DenyAll() const
{
    // WRITE_DAC alone, for everybody: enough for AllowAll.
    SetDacl(m_path, "D:(A;;WD;;;WD)");
}

void TestKey::AllowAll() const
{
    SetDacl(m_path, "D:(A;;KA;;;WD)");
}

int OpenHandleCount()
{
    int nCount = 0;
    // Handle values are multiples of four, so this tries 4 to 0x3FFC, 4095 values in all, and
    // counts those that the system knows. Handles above that are not counted.
    for (ULONG_PTR nValue = 4; nValue < 0x4000; nValue += 4)
    {
        DWORD dwFlags;
        if (::GetHandleInformation(reinterpret_cast<HANDLE>(nValue), &dwFlags))
            ++nCount;
    }
    return nCount;
}

// Takes the subkeys along. The destructor makes the key again before it restores the access list
// and the values.
void AeDebugKey::Delete() const
{
    ASSERT_EQ(::RegDeleteTreeA(HKEY_LOCAL_MACHINE, kAeDebugPath), ERROR_SUCCESS);
}
