#include "registry/RegistryKey.h"
#include "support/ImportHook.h"
#include "support/Registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace
{
// Capacity in bytes, zero byte included: a text or name of 259 characters just fits, while binary
// data may fill all 260. The lengths 259, 260 and 261 in the tests below are chosen around this
// number, so they must change with it.
const DWORD kCapacity = 260;

class RegistryKeyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The first use of a predefined root opens and keeps a handle of its
        // own; take it before any handle is counted.
        CRegistryKey warmUp;
        // The results are ignored because only the side effect counts. warmUp goes at the end of
        // SetUp, so its own key is closed again before a test takes its first handle count.
        warmUp.SetRoot(HKEY_LOCAL_MACHINE);
        warmUp.OpenSubKey("SOFTWARE");
    }

    // Opens the scratch key the way the AeDebug code opens its key.
    void Open(CRegistryKey& key) const
    {
        key.SetRoot(HKEY_LOCAL_MACHINE);
        // A fatal assertion needs a function that returns void, and it leaves only this function:
        // the calling test runs on with the failure recorded.
        ASSERT_TRUE(key.OpenSubKey(m_scratch.Path().c_str()));
    }

    // GoogleTest builds a new fixture for each test. The key objects are locals of the test body,
    // so they are closed before this member is destroyed.
    ScratchKey m_scratch{ "RegistryKey" };
};

TEST_F(RegistryKeyTest, EmptyObjectAnswersWithoutTouchingBufferOrRegistry)
{
    // No value name is set below, and a write without one addresses the default value. Its known
    // text would therefore show a stray write at the end of the test.
    m_scratch.Set("", Sz("default"));
    CRegistryKey key;
    BYTE buffer[kCapacity];
    // The fill pattern lets the loop at the end notice a change to any of the 260 bytes, even by a
    // call that reports failure.
    memset(buffer, 0xCC, sizeof buffer);
    const BYTE data[] = "x";

    EXPECT_FALSE(key.Reopen());
    EXPECT_FALSE(key.EnumValueName(0, reinterpret_cast<LPSTR>(buffer), kCapacity));
    EXPECT_EQ(key.QueryValue(buffer, kCapacity), 0);
    EXPECT_FALSE(key.SetValue(data, sizeof data));
    EXPECT_FALSE(key.WriteString("x"));
    // Closing must work with nothing held, and again straight after.
    key.Close();
    key.Close();

    for (BYTE b : buffer)
        ASSERT_EQ(b, 0xCC);
    EXPECT_EQ(m_scratch.Get(""), Sz("default"));
}

TEST_F(RegistryKeyTest, SetRootAcceptsTheSevenClassicRootsOnly)
{
    // The seven roots are the consecutive handles 0x80000000 to 0x80000006, so 0x80000007 tests
    // the upper bound. Windows defines them sign-extended: with 8-byte pointers HKEY_LOCAL_MACHINE
    // is 0xFFFFFFFF80000002, and the zero-extended 0x80000002 is a different handle that must be
    // refused. With 4-byte pointers both are the same, hence the sizeof in that row.
    const struct
    {
        const char* name;
        HKEY hRoot;
        BOOL bAccepted;
    } cases[] = {
        { "HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT, TRUE },
        { "HKEY_CURRENT_USER", HKEY_CURRENT_USER, TRUE },
        { "HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE, TRUE },
        { "HKEY_USERS", HKEY_USERS, TRUE },
        { "HKEY_PERFORMANCE_DATA", HKEY_PERFORMANCE_DATA, TRUE },
        { "HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG, TRUE },
        { "HKEY_DYN_DATA", HKEY_DYN_DATA, TRUE },
        { "NULL", NULL, FALSE },
        { "one above HKEY_DYN_DATA", reinterpret_cast<HKEY>(static_cast<LONG_PTR>(static_cast<LONG>(0x80000007))),
          FALSE },
        { "HKEY_PERFORMANCE_TEXT", HKEY_PERFORMANCE_TEXT, FALSE },
        { "HKEY_PERFORMANCE_NLSTEXT", HKEY_PERFORMANCE_NLSTEXT, FALSE },
        { "HKLM without sign extension",
          reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u)), sizeof(void*) == 4 },
        { "an ordinary pointer value", reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x1234)), FALSE },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CRegistryKey key;
        EXPECT_EQ(key.SetRoot(c.hRoot), c.bAccepted);
        if (c.bAccepted)
            continue;
        // Nothing is held: a read answers 0, not -1, and an open fails.
        BYTE buffer[kCapacity];
        EXPECT_EQ(key.QueryValue(buffer, kCapacity), 0);
        EXPECT_FALSE(key.OpenSubKey("SOFTWARE"));
        // The path was stored all the same: a root set later opens it.
        key.SetRoot(HKEY_LOCAL_MACHINE);
        EXPECT_TRUE(key.Reopen());
    }
}

TEST_F(RegistryKeyTest, FailedOpenKeepsRootHeldAndStoresThePath)
{
    const std::string missing = m_scratch.Path() + "\\Missing";
    CRegistryKey key;
    key.SetRoot(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(key.OpenSubKey(missing.c_str()));

    // Still holding the root: a read addresses a value of HKLM itself and
    // fails (-1) instead of answering "no key" (0).
    key.SetValueName("no such value");
    BYTE buffer[kCapacity];
    EXPECT_EQ(key.QueryValue(buffer, kCapacity), -1);

    // The new path was kept: once the key exists, Reopen opens it.
    TestKey created(missing);
    // A fatal failure inside Create would end only Create; the wrapper ends this test too.
    ASSERT_NO_FATAL_FAILURE(created.Create());
    created.Set("probe", Sz("found"));
    ASSERT_TRUE(key.Reopen());
    key.SetValueName("probe");
    // The count includes the zero byte: "found" has five characters, so 6.
    EXPECT_EQ(key.QueryValue(buffer, kCapacity), 6);
    EXPECT_STREQ(reinterpret_cast<char*>(buffer), "found");
}

TEST_F(RegistryKeyTest, SecondOpenIsRelativeToTheFirstAndReleasesIt)
{
    const TestKey child(m_scratch.Path() + "\\Child");
    ASSERT_NO_FATAL_FAILURE(child.Create());
    child.Set("where", Sz("child"));
    // Both keys hold a value of the same name but with different text, so the text read below
    // tells which key is open: "child" gives 6 bytes, "parent" would give 7.
    m_scratch.Set("where", Sz("parent"));

    const int nBefore = OpenHandleCount();
    {
        CRegistryKey key;
        Open(key);
        EXPECT_EQ(OpenHandleCount(), nBefore + 1);
        ASSERT_TRUE(key.OpenSubKey("Child"));
        // Opening the child adds a handle and releasing the parent takes one away, so the count
        // stays at one above the start. Two above would mean that both are held.
        EXPECT_EQ(OpenHandleCount(), nBefore + 1) << "the first key was not released";

        char buffer[kCapacity];
        key.SetValueName("where");
        EXPECT_EQ(key.QueryValue(reinterpret_cast<LPBYTE>(buffer), kCapacity), 6);
        EXPECT_STREQ(buffer, "child");

        // A failed open below the child changes nothing.
        EXPECT_FALSE(key.OpenSubKey("Missing"));
        EXPECT_EQ(key.QueryValue(reinterpret_cast<LPBYTE>(buffer), kCapacity), 6);
        EXPECT_STREQ(buffer, "child");
    }
    EXPECT_EQ(OpenHandleCount(), nBefore) << "destruction left the key open";
}

TEST_F(RegistryKeyTest, DestructionReleasesWhateverIsHeld)
{
    const int nBefore = OpenHandleCount();
    {
        CRegistryKey key;
        key.SetRoot(HKEY_LOCAL_MACHINE);
        // After the failed open the object is back on the predefined root, which adds nothing to
        // the count.
        EXPECT_FALSE(key.OpenSubKey("SOFTWARE\\VantrelTests\\NoSuchKey"));
    }
    EXPECT_EQ(OpenHandleCount(), nBefore) << "after a failed open";
    {
        CRegistryKey key;
        Open(key);
        EXPECT_EQ(OpenHandleCount(), nBefore + 1);
    }
    EXPECT_EQ(OpenHandleCount(), nBefore) << "after a successful open";
    {
        CRegistryKey key;
        Open(key);
        key.Close();
        EXPECT_EQ(OpenHandleCount(), nBefore) << "Close";
        key.Close();
        // After Close the object works as a new one, with the new path.
        key.SetRoot(HKEY_LOCAL_MACHINE);
        EXPECT_TRUE(key.OpenSubKey("SOFTWARE"));
        // The path is opened from the root set again after Close, so exactly one new handle is
        // expected.
        EXPECT_EQ(OpenHandleCount(), nBefore + 1);
    }
    EXPECT_EQ(OpenHandleCount(), nBefore) << "after reuse";
}

TEST_F(RegistryKeyTest, EnumeratesNamesInRegistryOrderAndStopsPastTheLast)
{
    for (const char* name : { "Zeta", "alpha", "Middle", "" })
        m_scratch.Set(name, Sz(name));
    // The expected order is read back from the scratch key, not written down, because the registry
    // decides it. The size check that follows keeps the loop from passing over an empty list.
    const std::vector<std::string> expected = m_scratch.Names();
    ASSERT_EQ(expected.size(), 4u);

    CRegistryKey key;
    Open(key);
    char name[kCapacity];
    // The index is signed, so a negative one has to be refused as well as one past the end, which
    // is 4 for these four names.
    EXPECT_FALSE(key.EnumValueName(-1, name, kCapacity));
    for (size_t i = 0; i < expected.size(); ++i)
    {
        ASSERT_TRUE(key.EnumValueName(static_cast<LONG>(i), name, kCapacity)) << i;
        EXPECT_EQ(name, expected[i]);
    }
    EXPECT_FALSE(key.EnumValueName(static_cast<LONG>(expected.size()), name, kCapacity));
}

TEST_F(RegistryKeyTest, NameMustFitTheCapacityWithItsZeroByte)
{
    const std::string name259(259, 'n');
    const std::string name260(260, 'm');
    const struct
    {
        const std::string& name;
        BOOL bFits;
    } cases[] = { { name259, TRUE }, { name260, FALSE } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name.size());
        m_scratch.RemoveAll();
        m_scratch.Set(c.name, Sz("x"));
        CRegistryKey key;
        Open(key);
        char buffer[kCapacity + 8];
        memset(buffer, 0xCC, sizeof buffer);
        EXPECT_EQ(key.EnumValueName(0, buffer, kCapacity), c.bFits);
        if (c.bFits)
        {
            EXPECT_EQ(std::string(buffer), c.name);
        }
        else
        {
            // Told apart from the end of the values: the listing says it stopped.
            EXPECT_EQ(key.GetError(), static_cast<DWORD>(ERROR_MORE_DATA));
        }
        EXPECT_EQ(static_cast<BYTE>(buffer[kCapacity]), 0xCC) << "wrote past the capacity";
    }
}

TEST_F(RegistryKeyTest, NamesThatNoValueCanBeReadByAreShownForWhatTheyAreAndTold)
{
    // A character that the code page lacks shows as a question mark, never
    // as the look-alike that best fit makes of it; a zero character, which
    // ends a name for every function that takes one, shows as "\0". The
    // name so shown must fit the capacity with its zero byte: one with a
    // zero character, never read by its name, is cut to fit, never in the
    // middle of a "\0", and ends in "..." so that it is not taken whole.
    using namespace std::string_literals;
    ASSERT_EQ(::GetACP(), 1252u) << "the cases assume Wine's Western code page";
    const struct
    {
        std::wstring name;
        std::string shown;
        DWORD dwError;
    } cases[] = {
        { L"plain", "plain", ERROR_SUCCESS },
        { L"D\u00e9bogueur", "D\xE9" "bogueur", ERROR_SUCCESS },
        { L"\u0100lpha", "?lpha", ERROR_NO_UNICODE_TRANSLATION },
        { L"Cyr \u0414", "Cyr ?", ERROR_NO_UNICODE_TRANSLATION },
        { L"Debugger\0x"s, "Debugger\\0x", kNameHoldsZero },
        { L"\0"s, "\\0", kNameHoldsZero },
        { L"\u0100\0\0"s, "?\\0\\0", kNameHoldsZero },
        { std::wstring(257, L'z') + L'\0', std::string(257, 'z') + "\\0", kNameHoldsZero },
        // The "\0" fills the 259 bytes, and the 'y' finds no room.
        { std::wstring(257, L'z') + L'\0' + L'y', std::string(256, 'z') + "...", kNameHoldsZero },
        // 259 characters in the registry, 260 bytes shown.
        { std::wstring(258, L'z') + L'\0', std::string(256, 'z') + "...", kNameHoldsZero },
        { std::wstring(255, L'z') + std::wstring(3, L'\0'), std::string(255, 'z') + "...", kNameHoldsZero },
        // A "\0" that finds one byte left, where a 'y' after it would fit.
        { std::wstring(255, L'z') + L'\0' + L"yyyy", std::string(255, 'z') + "...", kNameHoldsZero },
        { std::wstring(130, L'\0'), Repeated("\\0", 128) + "...", kNameHoldsZero },
        // As long as Windows lets a name be.
        { L'\0' + std::wstring(16382, L'x'), "\\0" + std::string(254, 'x') + "...", kNameHoldsZero },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shown.substr(0, 40));
        m_scratch.RemoveAll();
        m_scratch.SetNative(c.name, Sz("x"));
        ASSERT_EQ(m_scratch.WideNames(), std::vector<std::wstring>{ c.name });
        CRegistryKey key;
        Open(key);
        char buffer[kCapacity + 8];
        memset(buffer, 0xCC, sizeof buffer);
        EXPECT_TRUE(key.EnumValueName(0, buffer, kCapacity));
        EXPECT_EQ(key.GetError(), c.dwError);
        EXPECT_EQ(std::string(buffer), c.shown);
        EXPECT_EQ(static_cast<BYTE>(buffer[kCapacity]), 0xCC) << "wrote past the capacity";
    }
}

TEST_F(RegistryKeyTest, ReadsAnswerTheBytesStoredAndLeaveTheType)
{
    const struct
    {
        const char* what;
        RegValue stored;
        // The stored size in bytes, or -1 when the data exceed the capacity. A value without data
        // gives 0, the same answer as an object that holds no key, while a missing value gives -1.
        LONG nExpected;
    } cases[] = {
        { "text", Sz("winedbg --auto %ld %ld"), 23 },
        { "260 bytes", Raw(REG_BINARY, std::string(260, 'a')), 260 },
        { "261 bytes", Raw(REG_BINARY, std::string(261, 'a')), -1 },
        { "no data", Raw(REG_SZ, ""), 0 },
        { "REG_DWORD", Dword(0x01020304), 4 },
        { "REG_EXPAND_SZ", Raw(REG_EXPAND_SZ, std::string("%SystemRoot%\0", 13)), 13 },
        { "REG_MULTI_SZ", Raw(REG_MULTI_SZ, std::string("a\0b\0\0", 5)), 5 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_scratch.Set("value", c.stored);
        CRegistryKey key;
        Open(key);
        key.SetValueName("value");
        BYTE buffer[kCapacity];
        memset(buffer, 0xCC, sizeof buffer);
        EXPECT_EQ(key.QueryValue(buffer, kCapacity), c.nExpected);
        if (c.nExpected < 0)
            continue;
        EXPECT_EQ(key.GetType(), c.stored.type);
        EXPECT_EQ(RegValue({ key.GetType(), std::vector<BYTE>(buffer, buffer + c.nExpected) }), c.stored);

        // QueryValue answers the same, and SetValue writes back with the type
        // the read left: the value comes back byte for byte.
        EXPECT_EQ(key.QueryValue(buffer, kCapacity), c.nExpected);
        key.SetValueName("copy");
        // SetValue is given no type and uses the one from the last read, so changing the value
        // name in between must not disturb it.
        EXPECT_TRUE(key.SetValue(buffer, static_cast<DWORD>(c.nExpected)));
        EXPECT_EQ(m_scratch.Get("copy"), c.stored);
    }
    CRegistryKey key;
    Open(key);
    key.SetValueName("missing");
    BYTE buffer[kCapacity];
    EXPECT_EQ(key.QueryValue(buffer, kCapacity), -1);
}

TEST_F(RegistryKeyTest, WriteStringStoresTextWithItsZeroByteAsRegSz)
{
    // Starts as a number, so that writing text has to replace the type along with the data.
    m_scratch.Set("was a dword", Dword(7));
    const struct
    {
        const char* name;
        const char* text;
    } cases[] = {
        { "empty", "" },
        { "plain", "C:\\dbg\\dbg.exe -p %ld -e %ld" },
        { "was a dword", "1" },
        { "high bytes", "\x83\x61\xE9" },
    };
    CRegistryKey key;
    Open(key);
    for (const auto& c : cases)
    {
        key.SetValueName(c.name);
        EXPECT_TRUE(key.WriteString(c.text));
        EXPECT_EQ(key.GetType(), static_cast<DWORD>(REG_SZ));
        EXPECT_EQ(m_scratch.Get(c.name), Sz(c.text)) << c.name;
    }
}

TEST_F(RegistryKeyTest, WithoutAValueNameReadsAndWritesAddressTheDefaultValue)
{
    m_scratch.Set("", Sz("old default"));
    CRegistryKey key;
    Open(key);
    char buffer[kCapacity];
    // Eleven characters and the zero byte.
    EXPECT_EQ(key.QueryValue(reinterpret_cast<LPBYTE>(buffer), kCapacity), 12);
    EXPECT_STREQ(buffer, "old default");
    EXPECT_TRUE(key.WriteString("new default"));
    EXPECT_EQ(m_scratch.Get(""), Sz("new default"));
    // The unnamed value is still the sole one: the write replaced it and added no other.
    EXPECT_EQ(m_scratch.Names(), std::vector<std::string>{ "" });
}

TEST_F(RegistryKeyTest, ReadsTextExactlyInTheAnsiCodePageOrNotAtAll)
{
    m_scratch.Set("ascii", Sz("winedbg --auto %ld %ld"));
    // SetWide stores the characters without a detour through the ANSI code page. The accented
    // letter has a single byte there, so this text reads as 20 characters plus the zero byte, 21;
    // the Cyrillic letters have none, so that read must fail.
    m_scratch.SetWide(L"latin", L"C:\\D\u00e9bogueur\\dbg.exe");
    m_scratch.SetWide(L"cyrillic", L"C:\\\u041e\u0442\u043b\u0430\u0434\u0447\u0438\u043a\\dbg.exe");
    // A look-alike that the ANSI functions would hand back as a plain "A".
    m_scratch.SetWide(L"look-alike", L"\u0100uto");
    // Known bytes, so that a read of any other value than the default fails.
    m_scratch.Set("", Sz("the default value"));
    m_scratch.Set("empty", Raw(REG_SZ, ""));
    m_scratch.Set("expand", Raw(REG_EXPAND_SZ, std::string("%windir%\\dbg.exe\0", 17)));
    // Its bytes are 0x30 and three zeros, which would pass for the text "0". The expected -1 must
    // therefore come from the type; the binary value below is built the same way.
    m_scratch.Set("dword", Dword(0x30));
    m_scratch.Set("binary", Raw(REG_BINARY, std::string("0\0", 2)));
    m_scratch.Set("259", Sz(std::string(259, 'x')));
    // With its zero byte this needs 261 bytes, one more than the capacity; the value above needs
    // exactly 260.
    m_scratch.Set("260", Sz(std::string(260, 'x')));
    const struct
    {
        const char* name; // NULL: no name set, the default value
        LONG nRead;
        std::string text;
    } cases[] = {
        { "ascii", 23, Sz("winedbg --auto %ld %ld").Text() },
        { "latin", 21, std::string("C:\\D\xE9" "bogueur\\dbg.exe\0", 21) },
        { "cyrillic", -1, "" },
        { "look-alike", -1, "" },
        { "empty", 0, "" },
        { "expand", 17, std::string("%windir%\\dbg.exe\0", 17) },
        { "dword", -1, "" },
        { "binary", -1, "" },
        { "259", 260, Sz(std::string(259, 'x')).Text() },
        { "260", -1, "" },
        { "missing", -1, "" },
        { NULL, 18, Sz("the default value").Text() },
    };
    ASSERT_EQ(::GetACP(), 1252u) << "the cases assume Wine's Western code page";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name != NULL ? c.name : "(default)");
        CRegistryKey key;
        Open(key);
        if (c.name != NULL)
            key.SetValueName(c.name);
        char buffer[kCapacity] = {};
        const LONG nRead = key.ReadStoredText(buffer, kCapacity);
        EXPECT_EQ(nRead, c.nRead);
        if (nRead > 0)
        {
            // Built from the count, not up to the first zero byte, so the comparison covers the
            // zero byte as well.
            EXPECT_EQ(std::string(buffer, static_cast<size_t>(nRead)), c.text);
        }
    }
    CRegistryKey empty;
    char buffer[kCapacity];
    EXPECT_EQ(empty.ReadStoredText(buffer, kCapacity), 0);
}

TEST_F(RegistryKeyTest, KeyWithoutWriteAccessOpensForReadingOnlyAndTellsWhy)
{
    const std::string path = m_scratch.Path() + "\\ReadOnly";
    TestKey readOnly(path);
    ASSERT_NO_FATAL_FAILURE(readOnly.Create());
    readOnly.Set("Debugger", Sz("kept"));
    // Comes after the value is written, since the key refuses writes from here on.
    readOnly.DenyWrite();
    BYTE buffer[kCapacity];

    {
        CRegistryKey key;
        key.SetRoot(HKEY_LOCAL_MACHINE);
        // Without an access argument OpenSubKey asks for more than reading, so this key refuses
        // it; the next block opens the same key by asking for KEY_QUERY_VALUE alone.
        EXPECT_FALSE(key.OpenSubKey(path.c_str()));
        EXPECT_EQ(key.GetError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        // Still on the root: the key's value is out of reach.
        key.SetValueName("Debugger");
        EXPECT_EQ(key.QueryValue(buffer, kCapacity), -1);
        // GetError follows the latest call: the failed read has replaced the access error of the
        // failed open.
        EXPECT_EQ(key.GetError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    }
    {
        CRegistryKey key;
        key.SetRoot(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(key.OpenSubKey(path.c_str(), KEY_QUERY_VALUE));
        EXPECT_EQ(key.GetError(), static_cast<DWORD>(ERROR_SUCCESS));
        key.SetValueName("Debugger");
        EXPECT_EQ(key.QueryValue(buffer, kCapacity), 5);
        EXPECT_FALSE(key.WriteString("lost"));
        EXPECT_EQ(key.GetError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    {
        CRegistryKey key;
        EXPECT_FALSE(key.OpenSubKey(path.c_str(), KEY_QUERY_VALUE));
        EXPECT_EQ(key.GetError(), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << "no key held";
    }
    EXPECT_EQ(readOnly.Get("Debugger"), Sz("kept"));
    readOnly.AllowAll();
}

TEST_F(RegistryKeyTest, WritesTextOfEitherTypeAndNumbers)
{
    CRegistryKey key;
    Open(key);
    const struct
    {
        const char* name;
        DWORD dwType;
        const char* text;
    } texts[] = {
        { "plain", REG_SZ, "C:\\dbg\\dbg.exe -p %ld -e %ld" },
        { "expanding", REG_EXPAND_SZ, "%SystemRoot%\\dbg.exe -p %ld -e %ld" },
        { "empty", REG_EXPAND_SZ, "" },
    };
    for (const auto& c : texts)
    {
        key.SetValueName(c.name);
        EXPECT_TRUE(key.WriteText(c.text, c.dwType));
        // Text is stored as given, with %SystemRoot% unexpanded and the zero byte counted, so the
        // empty text is stored as one byte.
        EXPECT_EQ(m_scratch.Get(c.name), Raw(c.dwType, std::string(c.text) + '\0')) << c.name;
    }
    key.SetValueName("number");
    EXPECT_TRUE(key.WriteNumber(1));
    EXPECT_EQ(m_scratch.Get("number"), Dword(1));
}

// Makes the next text copy of the key object fail, as when memory runs out.
struct FailingMalloc
{
    // Good for one failure: the call that fails clears it, so later allocations succeed, and a
    // test can tell from it that the hook was reached.
    static bool s_bFail;
    // Not owned: it points at the hook object of the test, which knows the real malloc.
    static ImportHook* s_pHook;
    // Stands in for malloc, so its signature and calling convention must match; being static, it
    // has no hidden object parameter.
    static void* __cdecl Malloc(size_t cb)
    {
        if (s_bFail)
        {
            s_bFail = false;
            return NULL;
        }
        return reinterpret_cast<void*(__cdecl*)(size_t)>(s_pHook->Original())(cb);
    }
};
bool FailingMalloc::s_bFail = false;
ImportHook* FailingMalloc::s_pHook = NULL;

TEST_F(RegistryKeyTest, FailedCopiesNeverAddressAnotherValueOrKey)
{
    // Declared before the key objects and so destroyed after them. While s_bFail is false calls
    // pass through to the real malloc, which lets Open work as usual.
    ImportHook hook("msvcrt.dll", "malloc", reinterpret_cast<void*>(&FailingMalloc::Malloc));
    ASSERT_TRUE(hook.Installed());
    FailingMalloc::s_pHook = &hook;
    m_scratch.Set("", Sz("default"));
    m_scratch.Set("named", Sz("named"));

    CRegistryKey key;
    Open(key);
    key.SetValueName("named");
    FailingMalloc::s_bFail = true;
    key.SetValueName("other");
    ASSERT_FALSE(FailingMalloc::s_bFail) << "the copy did not go through malloc";

    // Neither the old name nor the unnamed default value may stand in.
    char buffer[kCapacity];
    EXPECT_EQ(key.QueryValue(reinterpret_cast<LPBYTE>(buffer), kCapacity), -1);
    // The program's own memory ran out: not a refusal of Windows'.
    EXPECT_EQ(key.GetError(), kOutOfMemory);
    EXPECT_FALSE(key.WriteString("written"));
    EXPECT_EQ(key.GetError(), kOutOfMemory);
    // Comparing the whole map shows both that no value "other" was created and that the two
    // existing ones are unchanged.
    EXPECT_EQ(m_scratch.ValueMap(), (std::map<std::string, RegValue>{ { "", Sz("default") }, { "named", Sz("named") } }));

    // A name that is copied successfully ends the failed state, and the object is usable again
    // without being reopened.
    key.SetValueName("named");
    EXPECT_EQ(key.QueryValue(reinterpret_cast<LPBYTE>(buffer), kCapacity), 6);

    // A path that cannot be copied is a key that cannot be opened.
    CRegistryKey other;
    other.SetRoot(HKEY_LOCAL_MACHINE);
    FailingMalloc::s_bFail = true;
    EXPECT_FALSE(other.OpenSubKey(m_scratch.Path().c_str()));
    EXPECT_EQ(other.GetError(), kOutOfMemory);
    other.SetValueName("named");
    EXPECT_EQ(other.QueryValue(reinterpret_cast<LPBYTE>(buffer), kCapacity), -1) << "a key was opened after all";
    EXPECT_FALSE(other.Reopen()) << "the root itself was opened in place of the lost path";

    // Nor, with a key open, is that key opened again in place of the path.
    m_scratch.Set("", Sz("default"));
    FailingMalloc::s_bFail = true;
    EXPECT_FALSE(key.OpenSubKey("Sub"));
    EXPECT_FALSE(key.Reopen());
    key.SetValueName("named");
    // The lost path affects Reopen but not the key already held, so "named" is still read with its
    // 6 bytes.
    EXPECT_EQ(key.QueryValue(reinterpret_cast<LPBYTE>(buffer), kCapacity), 6) << "the open key was let go";
}
}
