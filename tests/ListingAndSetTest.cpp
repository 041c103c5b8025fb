#include "aedebug/AeDebugDlg.h"
#include "res/resource.h"
#include "support/AeDebugDialog.h"
#include "support/RegistryFaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mbctype.h>
#include <optional>

namespace
{
using Values = std::map<std::string, RegValue>;

const char kWinedbg[] = "winedbg --auto %ld %ld";
const char kAlpha[] = "C:\\tools\\alpha.exe -p %ld -e %ld";
const char kBeta[] = "C:\\tools\\beta.exe -p %ld -e %ld";

class ListingAndSetTest : public AeDebugDialogTest
{
};

// Presses "&Set" with the nth registry write that it makes refused, as when
// access is denied; the press runs on the dialog's thread, dwUiThread.
void PressSetRefusingWrite(HWND hDlg, RegistryFaults& faults, int nWrite, DWORD dwUiThread)
{
    faults.Arm(RegistryFaults::kRegSetValueExA, nWrite, ERROR_ACCESS_DENIED, dwUiThread);
    PressSet(hDlg);
    faults.Disarm();
    EXPECT_TRUE(faults.Injected()) << "Set made no write " << nWrite;
}

TEST_F(ListingAndSetTest, TypicalUseSwapsInThePreviousDebugger)
{
    m_key.Set("Auto", Sz("0"));
    m_key.Set("Debugger", Sz(kAlpha));
    m_key.Set("Previous debugger", Sz(kBeta));
    m_key.Set("Zed", Sz(kWinedbg));
    m_key.Set("UserDebuggerHotKey", Dword(0));

    Run([&](HWND hDlg) {
        EXPECT_EQ(ListRows(List(hDlg)), ExpectedRows(m_key));
        EXPECT_EQ(ListRows(List(hDlg)).size(), 3u);
        EXPECT_TRUE(IsChecked(hDlg));
        EXPECT_TRUE(SelectedRows(List(hDlg)).empty());

        SelectByName(hDlg, "Previous debugger");
        PressSet(hDlg);

        EXPECT_EQ(m_key.ValueMap(), (Values{ { "Auto", Sz("0") },
                                            { "Debugger", Sz(kBeta) },
                                            { "Previous debugger", Sz(kAlpha) },
                                            { "Zed", Sz(kWinedbg) },
                                            { "UserDebuggerHotKey", Dword(0) } }));
        EXPECT_EQ(ListRows(List(hDlg)), ExpectedRows(m_key));
        EXPECT_TRUE(SelectedRows(List(hDlg)).empty());
        EXPECT_TRUE(::IsWindowVisible(hDlg)) << "Set must leave the dialog open";

        // And back again.
        SelectByName(hDlg, "Previous debugger");
        PressSet(hDlg);
        EXPECT_EQ(m_key.Get("Debugger"), Sz(kAlpha));
        EXPECT_EQ(m_key.Get("Previous debugger"), Sz(kBeta));
        EXPECT_EQ(ListRows(List(hDlg)), ExpectedRows(m_key));
    });
}

TEST_F(ListingAndSetTest, ListingShowsNamedValuesAndTheCheckBoxFollowsAuto)
{
    const struct
    {
        const char* what;
        std::vector<std::pair<std::string, RegValue>> values;
        bool bChecked;
    } cases[] = {
        { "no values", {}, false },
        { "only Auto and the hot key", { { "Auto", Sz("0") }, { "UserDebuggerHotKey", Dword(0) } }, true },
        { "default value not listed", { { "", Sz("default") }, { "Debugger", Sz(kWinedbg) } }, false },
        { "names compared without case", { { "auto", Sz("0") }, { "USERDEBUGGERHOTKEY", Sz("x") } }, true },
        { "Auto 0", { { "Auto", Sz("0") }, { "Debugger", Sz(kWinedbg) } }, true },
        { "Auto 0 as REG_EXPAND_SZ", { { "Auto", Raw(REG_EXPAND_SZ, std::string("0\0", 2)) } }, true },
        { "Auto 0 without its zero byte", { { "Auto", Raw(REG_SZ, "0") } }, true },
        { "Auto 1", { { "Auto", Sz("1") } }, false },
        { "Auto 00", { { "Auto", Sz("00") } }, false },
        { "Auto 0x", { { "Auto", Sz("0x") } }, false },
        { "Auto REG_DWORD 0", { { "Auto", Dword(0) } }, false },
        { "Auto REG_BINARY 0", { { "Auto", Raw(REG_BINARY, std::string("0\0", 2)) } }, false },
        { "Auto empty", { { "Auto", Raw(REG_SZ, "") } }, false },
        { "Auto missing", { { "Debugger", Sz(kWinedbg) } }, false },
        { "many debuggers",
          { { "Debugger", Sz(kWinedbg) }, { "b", Sz(kBeta) }, { "a", Sz(kAlpha) }, { "Previous debugger", Sz("") } },
          false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_key.RemoveAll();
        for (const auto& [name, value] : c.values)
            m_key.Set(name, value);
        Run([&](HWND hDlg) {
            EXPECT_EQ(ListRows(List(hDlg)), ExpectedRows(m_key));
            EXPECT_EQ(IsChecked(hDlg), c.bChecked);
            EXPECT_TRUE(SelectedRows(List(hDlg)).empty());
        });
    }
}

TEST_F(ListingAndSetTest, SetWritesAutoAndChangesDebuggerOnlyForANewCommandLine)
{
    const struct
    {
        const char* what;
        const char* selected; // NULL: no row selected
        bool bCheck;
        Values expected;
        bool bRebuilt;
    } cases[] = {
        { "no row selected", NULL, true,
          { { "Auto", Sz("0") }, { "Debugger", Sz(kWinedbg) }, { "Alpha", Sz(kAlpha) },
            { "Shouting", Sz("WINEDBG --AUTO %LD %LD") } },
          false },
        { "the Debugger row", "Debugger", false,
          { { "Auto", Sz("1") }, { "Debugger", Sz(kWinedbg) }, { "Alpha", Sz(kAlpha) },
            { "Shouting", Sz("WINEDBG --AUTO %LD %LD") } },
          false },
        { "same command line but for case", "Shouting", true,
          { { "Auto", Sz("0") }, { "Debugger", Sz(kWinedbg) }, { "Alpha", Sz(kAlpha) },
            { "Shouting", Sz("WINEDBG --AUTO %LD %LD") } },
          false },
        { "another debugger", "Alpha", false,
          { { "Auto", Sz("1") }, { "Debugger", Sz(kAlpha) }, { "Alpha", Sz(kAlpha) },
            { "Shouting", Sz("WINEDBG --AUTO %LD %LD") }, { "Previous debugger", Sz(kWinedbg) } },
          true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_key.RemoveAll();
        m_key.Set("Auto", Sz("1"));
        m_key.Set("Debugger", Sz(kWinedbg));
        m_key.Set("Alpha", Sz(kAlpha));
        m_key.Set("Shouting", Sz("WINEDBG --AUTO %LD %LD"));
        Run([&](HWND hDlg) {
            int nSelected = -1;
            if (c.selected != NULL)
            {
                nSelected = RowOf(hDlg, c.selected);
                SelectRow(List(hDlg), nSelected);
            }
            SetChecked(hDlg, c.bCheck);
            PressSet(hDlg);

            EXPECT_EQ(m_key.ValueMap(), c.expected);
            EXPECT_EQ(ListRows(List(hDlg)), ExpectedRows(m_key));
            if (c.bRebuilt)
            {
                EXPECT_TRUE(SelectedRows(List(hDlg)).empty());
                // A new "Previous debugger" row stands where the registry
                // enumerates it, and the chosen debugger's own row keeps its text.
                EXPECT_EQ(ShownCommandLine(hDlg, "Alpha"), kAlpha);
                EXPECT_EQ(ShownCommandLine(hDlg, "Previous debugger"), kWinedbg);
            }
            else
            {
                EXPECT_EQ(SelectedRows(List(hDlg)), nSelected < 0 ? std::vector<int>{} : std::vector<int>{ nSelected });
            }
            EXPECT_EQ(IsChecked(hDlg), c.bCheck);
        });
    }
}

TEST_F(ListingAndSetTest, SecondSetAfterARebuildWritesAutoOnly)
{
    m_key.Set("Debugger", Sz(kWinedbg));
    m_key.Set("Alpha", Sz(kAlpha));
    Run([&](HWND hDlg) {
        SelectByName(hDlg, "Alpha");
        PressSet(hDlg);
        const Values afterFirst = m_key.ValueMap();
        ASSERT_EQ(afterFirst.at("Debugger"), Sz(kAlpha));

        SetChecked(hDlg, true);
        PressSet(hDlg);
        Values expected = afterFirst;
        expected["Auto"] = Sz("0");
        EXPECT_EQ(m_key.ValueMap(), expected);
    });
}

TEST_F(ListingAndSetTest, WithoutAnActiveCommandLineSetKeepsThePreviousOne)
{
    // An uninstaller may remove "Debugger" or empty it; the previous command
    // line is then the only one left, and is kept.
    const struct
    {
        const char* what;
        std::optional<RegValue> debugger;
        std::optional<RegValue> previous;
    } cases[] = {
        { "no Debugger", std::nullopt, Sz(kBeta) },
        { "Debugger empty", Sz(""), Sz(kBeta) },
        { "Debugger without data", Raw(REG_SZ, ""), Sz(kBeta) },
        { "neither", std::nullopt, std::nullopt },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_key.RemoveAll();
        m_key.Set("Alpha", Sz(kAlpha));
        if (c.debugger)
            m_key.Set("Debugger", *c.debugger);
        if (c.previous)
            m_key.Set("Previous debugger", *c.previous);
        Run([&](HWND hDlg) {
            SelectByName(hDlg, "Alpha");
            PressSet(hDlg);
            EXPECT_EQ(ListRows(List(hDlg)), ExpectedRows(m_key));
        });
        Values expected = { { "Auto", Sz("1") }, { "Alpha", Sz(kAlpha) }, { "Debugger", Sz(kAlpha) } };
        if (c.previous)
            expected["Previous debugger"] = *c.previous;
        EXPECT_EQ(m_key.ValueMap(), expected);
    }
}

TEST_F(ListingAndSetTest, ListingThatStopsBeforeDebuggerLeavesItAlone)
{
    // Wine enumerates in name order: "Alpha", then the long name, which ends
    // the listing, then "Debugger" and the rest, never listed.
    const std::string name260 = "C" + std::string(259, 'c');
    const struct
    {
        const char* what;
        bool bDebugger;
        Values expected;
    } cases[] = {
        { "Debugger not reached: the active command line is unknown", true,
          { { "Auto", Sz("1") }, { "Alpha", Sz(kAlpha) }, { name260, Sz(kWinedbg) }, { "Debugger", Sz(kBeta) },
            { "Previous debugger", Sz(kWinedbg) } } },
        { "no Debugger at all: there is no active command line", false,
          { { "Auto", Sz("1") }, { "Alpha", Sz(kAlpha) }, { name260, Sz(kWinedbg) }, { "Debugger", Sz(kAlpha) },
            { "Previous debugger", Sz(kWinedbg) } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_key.RemoveAll();
        m_key.Set("Alpha", Sz(kAlpha));
        m_key.Set(name260, Sz(kWinedbg));
        m_key.Set("Previous debugger", Sz(kWinedbg));
        if (c.bDebugger)
            m_key.Set("Debugger", Sz(kBeta));
        ASSERT_EQ(m_key.Names().at(1), name260) << "the test assumes Wine's order of names";
        Run([&](HWND hDlg) {
            EXPECT_EQ(ListRows(List(hDlg)), (std::vector<ListRow>{ { "Alpha", kAlpha } }));
            SelectByName(hDlg, "Alpha");
            PressSet(hDlg);
        });
        EXPECT_EQ(m_key.ValueMap(), c.expected);
    }
}

TEST_F(ListingAndSetTest, DebuggerIsReplacedOnlyOnceThePreviousOneIsSaved)
{
    RegistryFaults faults;
    ASSERT_TRUE(faults.Installed());
    const DWORD dwUiThread = ::GetCurrentThreadId();
    // "&Set" writes "Auto", "Previous debugger" and "Debugger", in that order.
    const struct
    {
        const char* what;
        int nRefused;
        Values expected;
    } cases[] = {
        { "Auto refused: the rest is written all the same", 1,
          { { "Debugger", Sz(kAlpha) }, { "Previous debugger", Sz(kWinedbg) }, { "Alpha", Sz(kAlpha) } } },
        { "Previous debugger refused: Debugger stays", 2,
          { { "Auto", Sz("1") }, { "Debugger", Sz(kWinedbg) }, { "Alpha", Sz(kAlpha) } } },
        { "Debugger refused: the saved copy does no harm", 3,
          { { "Auto", Sz("1") }, { "Debugger", Sz(kWinedbg) }, { "Previous debugger", Sz(kWinedbg) },
            { "Alpha", Sz(kAlpha) } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_key.RemoveAll();
        m_key.Set("Debugger", Sz(kWinedbg));
        m_key.Set("Alpha", Sz(kAlpha));
        Run([&](HWND hDlg) {
            SelectByName(hDlg, "Alpha");
            PressSetRefusingWrite(hDlg, faults, c.nRefused, dwUiThread);
            EXPECT_EQ(ListRows(List(hDlg)), ExpectedRows(m_key));
        });
        EXPECT_EQ(m_key.ValueMap(), c.expected);
    }
}

TEST_F(ListingAndSetTest, AutoThatCannotBeReadLeavesTheBoxAsItWas)
{
    RegistryFaults faults;
    ASSERT_TRUE(faults.Installed());
    const DWORD dwUiThread = ::GetCurrentThreadId();
    const struct
    {
        const char* what;
        std::optional<RegValue> autoAtStart; // the box starts checked for "0"
        std::optional<RegValue> autoAtSet;   // what another program left there
        bool bChecked;                       // the box when "&Set" is pressed
    } cases[] = {
        { "checked by the listing, then emptied", Sz("0"), Raw(REG_SZ, ""), true },
        { "checked by the listing, then binary", Sz("0"), Raw(REG_BINARY, std::string("0\0", 2)), true },
        { "checked by the listing, then removed", Sz("0"), std::nullopt, true },
        { "checked by the user", Dword(0), Dword(0), true },
        { "unchecked by the user", Sz("0"), Raw(REG_SZ, ""), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_key.RemoveAll();
        m_key.Set("Debugger", Sz(kWinedbg));
        m_key.Set("Alpha", Sz(kAlpha));
        if (c.autoAtStart)
            m_key.Set("Auto", *c.autoAtStart);
        Run([&](HWND hDlg) {
            m_key.Remove("Auto");
            if (c.autoAtSet)
                m_key.Set("Auto", *c.autoAtSet);
            SetChecked(hDlg, c.bChecked);
            SelectByName(hDlg, "Alpha");
            // The write of "Auto" is refused, so the listing after "&Set"
            // finds what the other program left.
            PressSetRefusingWrite(hDlg, faults, 1, dwUiThread);
            ASSERT_EQ(m_key.Get("Debugger"), Sz(kAlpha)) << "the list was not read again";
            EXPECT_EQ(IsChecked(hDlg), c.bChecked);
        });
        EXPECT_EQ(m_key.Get("Auto"), c.autoAtSet);
    }
}

TEST_F(ListingAndSetTest, TextWithoutItsZeroByteIsEndedAfterItsBytes)
{
    // Windows hands such text back as stored, without adding the zero byte
    // that Wine adds; the hooks answer as Windows does. Each value is read
    // into what the one before left in the buffer.
    RegistryFaults faults;
    ASSERT_TRUE(faults.Installed());
    const std::string bare = "C:\\tools\\bare.exe -p %ld -e %ld";
    m_key.Set("A long one", Sz(std::string(200, 'L')));
    m_key.Set("Bare", Raw(REG_SZ, bare));
    m_key.Set("Debugger", Raw(REG_SZ, kWinedbg));
    m_key.Set("Full", Raw(REG_SZ, std::string(260, 'F')));
    m_key.Set("Longest", Raw(REG_EXPAND_SZ, std::string(259, 'G')));
    m_key.Set("Auto", Raw(REG_SZ, "0"));
    ASSERT_EQ(m_key.Get("Bare"), Raw(REG_SZ, bare)) << "the hooks do not answer as Windows does";

    Run([&](HWND hDlg) {
        EXPECT_EQ(ListRows(List(hDlg)), (std::vector<ListRow>{ { "A long one", std::string(200, 'L') },
                                                               { "Bare", bare },
                                                               { "Debugger", kWinedbg },
                                                               { "Full", UnreadableMarker() },
                                                               { "Longest", std::string(259, 'G') } }));
        EXPECT_TRUE(IsChecked(hDlg));
        SelectByName(hDlg, "Bare");
        PressSet(hDlg);
        EXPECT_EQ(m_key.Get("Debugger"), Sz(bare));
        EXPECT_EQ(m_key.Get("Previous debugger"), Sz(kWinedbg));
        EXPECT_EQ(m_key.Get("Auto"), Sz("0"));
    });
}

TEST_F(ListingAndSetTest, DebuggerChangedByAnotherProgramIsListedAgainNotOverwritten)
{
    const struct
    {
        const char* what;
        std::optional<RegValue> listed;  // "Debugger" when the dialog opens
        std::optional<RegValue> changed; // what another program leaves there
    } cases[] = {
        { "changed", Sz(kWinedbg), Sz("changed behind our back") },
        { "created", std::nullopt, Sz("created behind our back") },
        { "emptied", Sz(kWinedbg), Sz("") },
        { "removed", Sz(kWinedbg), std::nullopt },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_key.RemoveAll();
        if (c.listed)
            m_key.Set("Debugger", *c.listed);
        m_key.Set("Previous debugger", Sz(kBeta));
        m_key.Set("Alpha", Sz(kAlpha));
        Run([&](HWND hDlg) {
            m_key.Remove("Debugger");
            if (c.changed)
                m_key.Set("Debugger", *c.changed);
            SelectByName(hDlg, "Alpha");
            PressSet(hDlg);
            // Only "Auto" is written, and the list shows the key as it is now.
            Values expected = { { "Auto", Sz("1") }, { "Previous debugger", Sz(kBeta) }, { "Alpha", Sz(kAlpha) } };
            if (c.changed)
                expected["Debugger"] = *c.changed;
            EXPECT_EQ(m_key.ValueMap(), expected);
            EXPECT_EQ(ListRows(List(hDlg)), ExpectedRows(m_key));
            EXPECT_TRUE(SelectedRows(List(hDlg)).empty());

            // The next Set saves what the list now shows as active.
            SelectByName(hDlg, "Alpha");
            PressSet(hDlg);
            EXPECT_EQ(m_key.Get("Debugger"), Sz(kAlpha));
            const bool bSaved = c.changed && !c.changed->data.empty() && c.changed->data[0] != 0;
            EXPECT_EQ(m_key.Get("Previous debugger"), bSaved ? *c.changed : Sz(kBeta));
        });
    }
}

TEST_F(ListingAndSetTest, SetWritesTheCommandLineShownEvenIfItsValueChanged)
{
    m_key.Set("Debugger", Sz(kWinedbg));
    m_key.Set("Alpha", Sz(kAlpha));
    Run([&](HWND hDlg) {
        m_key.Set("Alpha", Sz("changed behind our back"));
        SelectByName(hDlg, "Alpha");
        PressSet(hDlg);
        EXPECT_EQ(m_key.Get("Previous debugger"), Sz(kWinedbg));
        EXPECT_EQ(m_key.Get("Debugger"), Sz(kAlpha)) << "must write the command line shown";
    });
}

TEST_F(ListingAndSetTest, KeyThatCannotBeOpenedShowsNothingAndSetWritesNothing)
{
    const struct
    {
        const char* what;
        bool bDelete;
    } cases[] = { { "key missing", true }, { "key read-only", false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_key.RemoveAll();
        m_key.Set("Auto", Sz("0"));
        m_key.Set("Debugger", Sz(kWinedbg));
        m_key.Set("Alpha", Sz(kAlpha));
        const Values before = c.bDelete ? Values{} : m_key.ValueMap();
        if (c.bDelete)
            m_key.Delete();
        else
            m_key.DenyWrite();

        Run([&](HWND hDlg) {
            EXPECT_TRUE(ListRows(List(hDlg)).empty());
            EXPECT_FALSE(IsChecked(hDlg));
            SetChecked(hDlg, true);
            PressSet(hDlg);
        });
        // A missing key stays missing: nothing creates it.
        EXPECT_EQ(m_key.ValueMap(), before);
        if (c.bDelete)
            m_key.Create();
        else
            m_key.AllowAll();
    }
}

TEST_F(ListingAndSetTest, NameTooLongForTheBufferEndsTheListing)
{
    // Wine enumerates in name order: "A..." before, "N..." the long one, "Z..." after.
    const std::string name259 = "A" + std::string(258, 'a');
    const std::string name260 = "N" + std::string(259, 'n');
    m_key.Set(name259, Sz(kAlpha));
    m_key.Set(name260, Sz(kBeta));
    m_key.Set("Zed", Sz(kWinedbg));
    m_key.Set("Auto", Sz("0"));
    ASSERT_EQ(m_key.Names(), (std::vector<std::string>{ name259, "Auto", name260, "Zed" }))
        << "the test assumes Wine's order of names";
    Run([&](HWND hDlg) {
        EXPECT_EQ(ListRows(List(hDlg)), (std::vector<ListRow>{ { name259, kAlpha } }));
        // "Auto" is read all the same after the listing stops.
        EXPECT_TRUE(IsChecked(hDlg));
    });
}

TEST_F(ListingAndSetTest, ValuesThatAreNotWholeTextAreMarkedAndNeverWritten)
{
    const std::string marker = UnreadableMarker();
    ASSERT_FALSE(marker.empty());
    // Read in this order, each value would see the bytes the one before left
    // in a shared buffer.
    m_key.Set("a long", Sz(std::string(200, 'L')));
    m_key.Set("b without zero", Raw(REG_SZ, "short"));
    m_key.Set("c binary", Raw(REG_BINARY, "xyz"));
    m_key.Set("d dword", Dword(0x00636261));
    m_key.Set("e too long", Sz(std::string(300, 'T')));
    m_key.Set("f 260 without zero", Raw(REG_SZ, std::string(260, 'F')));
    m_key.Set("g 259", Sz(std::string(259, 'G')));
    m_key.Set("Debugger", Sz(kWinedbg));
    const Values before = m_key.ValueMap();

    Run([&](HWND hDlg) {
        EXPECT_EQ(ListRows(List(hDlg)), ExpectedRows(m_key, { { "b without zero", "short" },
                                                              { "c binary", marker },
                                                              { "d dword", marker },
                                                              { "e too long", marker },
                                                              { "f 260 without zero", marker } }));
        for (const char* name : { "c binary", "d dword", "e too long", "f 260 without zero" })
        {
            SCOPED_TRACE(name);
            SelectByName(hDlg, name);
            PressSet(hDlg);
            Values expected = before;
            expected["Auto"] = Sz("1");
            EXPECT_EQ(m_key.ValueMap(), expected);
        }
        // A command line of 259 characters is whole, and is written whole.
        SelectByName(hDlg, "g 259");
        PressSet(hDlg);
        EXPECT_EQ(m_key.Get("Debugger"), Sz(std::string(259, 'G')));
        EXPECT_EQ(m_key.Get("Previous debugger"), Sz(kWinedbg));
    });
}

TEST_F(ListingAndSetTest, DebuggerThatCannotBeReadIsNeverOverwritten)
{
    const RegValue cases[] = { Raw(REG_BINARY, "abc"), Sz(std::string(400, 'D')), Dword(1) };
    for (const RegValue& debugger : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(debugger));
        m_key.RemoveAll();
        m_key.Set("Debugger", debugger);
        m_key.Set("Previous debugger", Sz(kBeta));
        m_key.Set("Alpha", Sz(kAlpha));
        Run([&](HWND hDlg) {
            EXPECT_EQ(ShownCommandLine(hDlg, "Debugger"), UnreadableMarker());
            SelectByName(hDlg, "Alpha");
            PressSet(hDlg);
        });
        EXPECT_EQ(m_key.ValueMap(), (Values{ { "Auto", Sz("1") },
                                            { "Debugger", debugger },
                                            { "Previous debugger", Sz(kBeta) },
                                            { "Alpha", Sz(kAlpha) } }));
    }
}

TEST_F(ListingAndSetTest, TextTheCodePageCannotHoldIsMarkedAndNeverWritten)
{
    // Read through the ANSI functions these would come back with '?' for
    // each Cyrillic letter, and writing that back would lose the path.
    const std::wstring cyrillicPath = L"C:\\\u041e\u0442\u043b\u0430\u0434\u0447\u0438\u043a\\dbg.exe -p %ld";
    m_key.SetWide(L"Debugger", cyrillicPath);
    m_key.SetWide(L"Other", cyrillicPath + L" -e %ld");
    m_key.Set("Alpha", Sz(kAlpha));
    Run([&](HWND hDlg) {
        EXPECT_EQ(ListRows(List(hDlg)), ExpectedRows(m_key, { { "Debugger", UnreadableMarker() },
                                                              { "Other", UnreadableMarker() } }));
        for (const char* name : { "Other", "Alpha" })
        {
            SCOPED_TRACE(name);
            SelectByName(hDlg, name);
            PressSet(hDlg);
            EXPECT_EQ(m_key.GetWide(L"Debugger"), cyrillicPath);
            EXPECT_EQ(m_key.Names(), (std::vector<std::string>{ "Alpha", "Auto", "Debugger", "Other" }));
        }
    });
}

TEST_F(ListingAndSetTest, ValueNamesAreRecognisedInAnyCase)
{
    const struct
    {
        const char* what;
        const char* selected;
        Values expected;
    } cases[] = {
        { "the active row", "DEBUGGER", { { "AUTO", Sz("1") }, { "DEBUGGER", Sz(kWinedbg) }, { "Alpha", Sz(kAlpha) } } },
        { "another row", "Alpha",
          { { "AUTO", Sz("1") }, { "DEBUGGER", Sz(kAlpha) }, { "Alpha", Sz(kAlpha) },
            { "Previous debugger", Sz(kWinedbg) } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_key.RemoveAll();
        m_key.Set("DEBUGGER", Sz(kWinedbg));
        m_key.Set("AUTO", Sz("0"));
        m_key.Set("Alpha", Sz(kAlpha));
        Run([&](HWND hDlg) {
            EXPECT_EQ(ListRows(List(hDlg)), ExpectedRows(m_key));
            EXPECT_TRUE(IsChecked(hDlg));
            SelectByName(hDlg, c.selected);
            SetChecked(hDlg, false);
            PressSet(hDlg);
        });
        // The registry keeps the case in which a name was first written.
        EXPECT_EQ(m_key.ValueMap(), c.expected);
    }
}

TEST_F(ListingAndSetTest, CommandLinesCompareAsMultibyteTextWithoutCase)
{
    // The run-time compares in the system's ANSI code page from the start.
    EXPECT_EQ(_getmbcp(), static_cast<int>(::GetACP()));

    // In code page 932, 0x83 leads a double-byte character: 0x83 0x61 and
    // 0x83 0x41 are different characters, though their trail bytes look like
    // "a" and "A".
    struct MbcpGuard
    {
        int nSaved = _getmbcp();
        ~MbcpGuard() { _setmbcp(nSaved); }
    } guard;
    ASSERT_EQ(_setmbcp(932), 0);

    const struct
    {
        const char* what;
        const char* active;
        const char* selected;
        bool bWrites;
    } cases[] = {
        { "trail bytes differ", "dbg \x83\x61.exe", "dbg \x83\x41.exe", true },
        { "single-byte letters differ in case", "dbg \x83\x61 ABC.exe", "DBG \x83\x61 abc.EXE", false },
        { "identical", "dbg \x83\x61.exe", "dbg \x83\x61.exe", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_key.RemoveAll();
        m_key.Set("Debugger", Sz(c.active));
        m_key.Set("Other", Sz(c.selected));
        Run([&](HWND hDlg) {
            SelectByName(hDlg, "Other");
            PressSet(hDlg);
        });
        EXPECT_EQ(m_key.Get("Debugger"), Sz(c.bWrites ? c.selected : c.active));
        EXPECT_EQ(m_key.Get("Previous debugger").has_value(), c.bWrites);
    }
}
}
