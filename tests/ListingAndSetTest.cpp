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

// One message box that tells two things, a paragraph each.
std::string Both(const std::string& first, const std::string& second)
{
    return first + "\n\n" + second;
}

// Presses "&Set" with the nth registry write that it makes refused, as when
// access is denied; the press runs on the dialog's thread, dwUiThread.
// Answers what Set told.
Messages PressSetRefusingWrite(HWND hDlg, RegistryFaults& faults, int nWrite, DWORD dwUiThread)
{
    faults.Arm(RegistryFaults::kRegSetValueExA, nWrite, ERROR_ACCESS_DENIED, dwUiThread);
    const Messages told = PressSetTelling(hDlg);
    faults.Disarm();
    EXPECT_TRUE(faults.Injected()) << "Set made no write " << nWrite;
    return told;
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
        bool bTold = false; // that the box may not be what "Auto" holds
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
        { "Auto REG_DWORD 0, read as a number", { { "Auto", Dword(0) } }, true },
        { "Auto REG_DWORD 1", { { "Auto", Dword(1) } }, false },
        { "Auto REG_DWORD 0x30, not the text 0", { { "Auto", Dword(0x30) } }, false },
        { "Auto REG_BINARY 0", { { "Auto", Raw(REG_BINARY, std::string("0\0", 2)) } }, false, true },
        { "Auto REG_DWORD of two bytes", { { "Auto", Raw(REG_DWORD, std::string(2, '\0')) } }, false, true },
        { "Auto too long for the buffer", { { "Auto", Sz(std::string(300, '0')) } }, false, true },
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
        Messages told;
        Run(
            [&](HWND hDlg) {
                EXPECT_EQ(ListRows(List(hDlg)), ExpectedRows(m_key));
                EXPECT_EQ(IsChecked(hDlg), c.bChecked);
                EXPECT_TRUE(SelectedRows(List(hDlg)).empty());
            },
            &told);
        // Windows' words would mislead for text too long: it refused nothing.
        EXPECT_EQ(told, c.bTold ? Messages{ Told(IDS_LIST_AUTO_UNREADABLE) } : Messages{});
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
        { "same command line but for case: another one", "Shouting", true,
          { { "Auto", Sz("0") }, { "Debugger", Sz("WINEDBG --AUTO %LD %LD") }, { "Alpha", Sz(kAlpha) },
            { "Shouting", Sz("WINEDBG --AUTO %LD %LD") }, { "Previous debugger", Sz(kWinedbg) } },
          true },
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
                EXPECT_EQ(CommandLineOf(hDlg, c.selected),
                          c.expected.at(c.selected).Text().c_str());
                EXPECT_EQ(CommandLineOf(hDlg, "Previous debugger"), kWinedbg);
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
        Messages told;
    } cases[] = {
        { "Debugger not reached: the active command line is unknown", true,
          { { "Auto", Sz("1") }, { "Alpha", Sz(kAlpha) }, { name260, Sz(kWinedbg) }, { "Debugger", Sz(kBeta) },
            { "Previous debugger", Sz(kWinedbg) } },
          { Told(IDS_SET_ACTIVE_UNKNOWN) } },
        { "no Debugger at all: there is no active command line", false,
          { { "Auto", Sz("1") }, { "Alpha", Sz(kAlpha) }, { name260, Sz(kWinedbg) }, { "Debugger", Sz(kAlpha) },
            { "Previous debugger", Sz(kWinedbg) } },
          { Told(IDS_LIST_NAME_TOO_LONG) } },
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
        Messages toldAtStart;
        Run(
            [&](HWND hDlg) {
                EXPECT_EQ(ListRows(List(hDlg)), (std::vector<ListRow>{ { "Alpha", kAlpha } }));
                SelectByName(hDlg, "Alpha");
                // Set that wrote "Debugger" reads the list again, which stops again.
                EXPECT_EQ(PressSetTelling(hDlg), c.told);
            },
            &toldAtStart);
        EXPECT_EQ(toldAtStart, Messages{ Told(IDS_LIST_NAME_TOO_LONG) });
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
        bool bActive; // whether "Debugger" holds a command line to save
        int nRefused;
        Values expected;
        UINT nTold;
    } cases[] = {
        { "Auto refused: the rest is written all the same", true, 1,
          { { "Debugger", Sz(kAlpha) }, { "Previous debugger", Sz(kWinedbg) }, { "Alpha", Sz(kAlpha) } },
          IDS_SET_AUTO_REFUSED },
        { "Previous debugger refused: Debugger stays", true, 2,
          { { "Auto", Sz("1") }, { "Debugger", Sz(kWinedbg) }, { "Alpha", Sz(kAlpha) } }, IDS_SET_PREVIOUS_REFUSED },
        // The line "Previous debugger" held before is gone: the message says so.
        { "Debugger refused after the active line was saved", true, 3,
          { { "Auto", Sz("1") }, { "Debugger", Sz(kWinedbg) }, { "Previous debugger", Sz(kWinedbg) },
            { "Alpha", Sz(kAlpha) } },
          IDS_SET_DEBUGGER_REFUSED_SAVED },
        { "Debugger refused, no active line to save", false, 2,
          { { "Auto", Sz("1") }, { "Previous debugger", Sz(kBeta) }, { "Alpha", Sz(kAlpha) } },
          IDS_SET_DEBUGGER_REFUSED },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_key.RemoveAll();
        if (c.bActive)
            m_key.Set("Debugger", Sz(kWinedbg));
        else
            m_key.Set("Previous debugger", Sz(kBeta));
        m_key.Set("Alpha", Sz(kAlpha));
        Run([&](HWND hDlg) {
            SelectByName(hDlg, "Alpha");
            // Windows' own words for the refusal under the program's.
            EXPECT_EQ(PressSetRefusingWrite(hDlg, faults, c.nRefused, dwUiThread),
                      Messages{ Told(c.nTold, "", ERROR_ACCESS_DENIED) });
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
        bool bTold;                          // that the box may not be what "Auto" holds
    } cases[] = {
        { "checked by the listing, then emptied", Sz("0"), Raw(REG_SZ, ""), true, false },
        { "checked by the listing, then binary", Sz("0"), Raw(REG_BINARY, std::string("0\0", 2)), true, true },
        { "checked by the listing, then removed", Sz("0"), std::nullopt, true, false },
        // Read again, "Auto" as it was at the start would uncheck the box.
        { "checked by the user, then a number of two bytes", Dword(1), Raw(REG_DWORD, std::string(2, '\0')), true,
          true },
        { "unchecked by the user", Sz("0"), Raw(REG_SZ, ""), false, false },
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
            const std::string refused = Told(IDS_SET_AUTO_REFUSED, "", ERROR_ACCESS_DENIED);
            EXPECT_EQ(PressSetRefusingWrite(hDlg, faults, 1, dwUiThread),
                      Messages{ c.bTold ? Both(refused, Told(IDS_LIST_AUTO_UNREADABLE)) : refused });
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
        { "same text, now with variables", Sz(kWinedbg), Raw(REG_EXPAND_SZ, std::string(kWinedbg) + '\0') },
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
            EXPECT_EQ(PressSetTelling(hDlg), Messages{ Told(IDS_SET_DEBUGGER_CHANGED) });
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

TEST_F(ListingAndSetTest, ActiveRowSetAfterAnotherProgramChangedDebuggerIsListedAgain)
{
    // The list shows the Debugger row as active with the line it read; the
    // key holds another. Set of that row must not pass for "already active".
    const struct
    {
        const char* what;
        RegValue changed;
    } cases[] = {
        { "another command line", Sz("changed behind our back") },
        { "the same text with variables", Raw(REG_EXPAND_SZ, std::string(kAlpha) + '\0') },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_key.RemoveAll();
        m_key.Set("Debugger", Sz(kAlpha));
        m_key.Set("Beta", Sz(kBeta));
        Run([&](HWND hDlg) {
            m_key.Set("Debugger", c.changed);
            SelectByName(hDlg, "Debugger");
            EXPECT_EQ(PressSetTelling(hDlg), Messages{ Told(IDS_SET_DEBUGGER_CHANGED) });
            EXPECT_EQ(m_key.ValueMap(), (Values{ { "Auto", Sz("1") }, { "Debugger", c.changed }, { "Beta", Sz(kBeta) } }));
            EXPECT_EQ(ListRows(List(hDlg)), ExpectedRows(m_key));
            // Set on the row as it shows now: the active line, nothing to do.
            SelectByName(hDlg, "Debugger");
            EXPECT_EQ(PressSetTelling(hDlg), Messages{});
            EXPECT_EQ(m_key.Get("Previous debugger"), std::nullopt);
        });
    }
}

TEST_F(ListingAndSetTest, ListingThatWindowsCutsShortIsTold)
{
    // Each refusal in the first listing, with what the dialog must say; the
    // list keeps what it could show, and "&Set" still works on it.
    RegistryFaults faults;
    ASSERT_TRUE(faults.Installed());
    const struct
    {
        const char* what;
        RegistryFaults::Function function;
        int nCall;
        LONG nError;
        std::vector<ListRow> rows;
        std::string told;
    } cases[] = {
        { "the enumeration refused at its fourth value", RegistryFaults::kRegEnumValueA, 4, ERROR_ACCESS_DENIED,
          { { "Alpha", kAlpha }, { "Beta", kBeta } }, Told(IDS_LIST_STOPPED, "", ERROR_ACCESS_DENIED) },
        // Rows are added with LVM_DELETEALLITEMS first, then two messages each.
        { "a row refused by the list view", RegistryFaults::kListRowMessage, 4, ERROR_NOT_ENOUGH_MEMORY,
          { { "Alpha", kAlpha }, { "Debugger", kWinedbg } }, Told(IDS_LIST_ROW_REFUSED, "Beta") },
        { "the list not cleared", RegistryFaults::kListRowMessage, 1, ERROR_NOT_ENOUGH_MEMORY, {},
          Told(IDS_LIST_NOT_CLEARED) },
        { "Auto refused", RegistryFaults::kRegQueryValueExW, 4, ERROR_ACCESS_DENIED,
          { { "Alpha", kAlpha }, { "Beta", kBeta }, { "Debugger", kWinedbg } },
          Told(IDS_LIST_AUTO_UNREADABLE, "", ERROR_ACCESS_DENIED) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_key.RemoveAll();
        m_key.Set("Alpha", Sz(kAlpha));
        m_key.Set("Auto", Sz("1"));
        m_key.Set("Beta", Sz(kBeta));
        m_key.Set("Debugger", Sz(kWinedbg));
        ASSERT_EQ(m_key.Names(), (std::vector<std::string>{ "Alpha", "Auto", "Beta", "Debugger" }))
            << "the test assumes Wine's order of names";
        Messages told;
        CAeDebugDlg dlg;
        RunModal(
            [&] {
                faults.Arm(c.function, c.nCall, c.nError);
                return dlg.DoModal();
            },
            [&](HWND hDlg) {
                faults.Disarm();
                EXPECT_EQ(ListRows(List(hDlg)), c.rows);
            },
            &told);
        EXPECT_TRUE(faults.Injected());
        EXPECT_EQ(told, Messages{ c.told });
    }
}

TEST_F(ListingAndSetTest, WhatTheListingAfterSetCouldNotDoIsToldInSetsBox)
{
    // One box for the Set and the listing that follows it, which stops at
    // a name that another program added meanwhile.
    const std::string name260 = "N" + std::string(259, 'n');
    m_key.Set("Alpha", Sz(kAlpha));
    m_key.Set("Debugger", Sz(kWinedbg));
    Run([&](HWND hDlg) {
        m_key.Set(name260, Sz(kBeta));
        SelectByName(hDlg, "Alpha");
        EXPECT_EQ(PressSetTelling(hDlg), Messages{ Told(IDS_LIST_NAME_TOO_LONG) });
        EXPECT_EQ(m_key.Get("Debugger"), Sz(kAlpha));
        EXPECT_EQ(ListRows(List(hDlg)), (std::vector<ListRow>{ { "Alpha", kAlpha }, { "Debugger", kAlpha } }));
    });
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

TEST_F(ListingAndSetTest, KeyThatCannotBeReadOrWrittenIsToldAndNothingIsWritten)
{
    enum Access
    {
        kMissing,
        kNoAccess,
        kReadOnly
    };
    const struct
    {
        const char* what;
        Access access;
        Messages toldAtStart;
        Messages toldBySet;
    } cases[] = {
        { "key missing", kMissing, { Told(IDS_LIST_KEY_MISSING, kAeDebugPath) },
          { Told(IDS_SET_KEY_MISSING, kAeDebugPath) } },
        { "key closed to everybody", kNoAccess, { Told(IDS_LIST_NOT_READ, kAeDebugPath, ERROR_ACCESS_DENIED) },
          { Told(IDS_SET_NOT_OPENED, kAeDebugPath, ERROR_ACCESS_DENIED) } },
        // A user who may read the key but not write it sees what it holds.
        { "key read-only", kReadOnly, {}, { Told(IDS_SET_NOT_OPENED, kAeDebugPath, ERROR_ACCESS_DENIED) } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_key.RemoveAll();
        m_key.Set("Auto", Sz("0"));
        m_key.Set("Debugger", Sz(kWinedbg));
        m_key.Set("Alpha", Sz(kAlpha));
        const std::vector<ListRow> rows = ExpectedRows(m_key);
        const Values before = c.access == kMissing ? Values{} : m_key.ValueMap();
        if (c.access == kMissing)
            m_key.Delete();
        else if (c.access == kNoAccess)
            m_key.DenyAll();
        else
            m_key.DenyWrite();

        Messages toldAtStart;
        Run(
            [&](HWND hDlg) {
                EXPECT_EQ(ListRows(List(hDlg)), c.access == kReadOnly ? rows : std::vector<ListRow>{});
                EXPECT_EQ(IsChecked(hDlg), c.access == kReadOnly);
                SetChecked(hDlg, c.access != kReadOnly);
                if (c.access == kReadOnly)
                    SelectByName(hDlg, "Alpha");
                EXPECT_EQ(PressSetTelling(hDlg), c.toldBySet);
            },
            &toldAtStart);
        EXPECT_EQ(toldAtStart, c.toldAtStart);
        if (c.access == kMissing)
        {
            // A missing key stays missing: nothing creates it.
            HKEY hKey = NULL;
            EXPECT_EQ(::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAeDebugPath, 0, KEY_READ, &hKey), ERROR_FILE_NOT_FOUND);
            m_key.Create();
        }
        else
        {
            m_key.AllowAll();
            EXPECT_EQ(m_key.ValueMap(), before);
        }
    }
}

TEST_F(ListingAndSetTest, NameTooLongForTheBufferEndsTheListingAndIsTold)
{
    // Wine enumerates in name order: "A..." first, "N..." the long one, "Z..." last.
    const std::string name259 = "A" + std::string(258, 'a');
    const std::string name260 = "N" + std::string(259, 'n');
    const std::string first260 = "A" + std::string(259, 'a');
    const struct
    {
        const char* what;
        std::vector<std::pair<std::string, RegValue>> values;
        std::vector<ListRow> rows;
    } cases[] = {
        { "after a name of 259 characters",
          { { name259, Sz(kAlpha) }, { name260, Sz(kBeta) }, { "Zed", Sz(kWinedbg) }, { "Auto", Sz("0") } },
          { { name259, kAlpha } } },
        // An empty list, while debuggers are registered.
        { "first of all", { { first260, Sz(kBeta) }, { "Debugger", Sz(kAlpha) }, { "Zed", Sz(kWinedbg) }, { "Auto", Sz("0") } },
          {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_key.RemoveAll();
        for (const auto& [name, value] : c.values)
            m_key.Set(name, value);
        ASSERT_EQ(m_key.Names().front(), c.values.front().first) << "the test assumes Wine's order of names";
        Messages told;
        Run(
            [&](HWND hDlg) {
                EXPECT_EQ(ListRows(List(hDlg)), c.rows);
                // "Auto" is read all the same after the listing stops.
                EXPECT_TRUE(IsChecked(hDlg));
            },
            &told);
        EXPECT_EQ(told, Messages{ Told(IDS_LIST_NAME_TOO_LONG) });
    }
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
            EXPECT_EQ(PressSetTelling(hDlg), Messages{ Told(IDS_SET_ROW_UNREADABLE, name) });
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
            EXPECT_EQ(CommandLineOf(hDlg, "Debugger"), UnreadableMarker());
            SelectByName(hDlg, "Alpha");
            EXPECT_EQ(PressSetTelling(hDlg), Messages{ Told(IDS_SET_ACTIVE_UNKNOWN) });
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
        const struct
        {
            const char* name;
            std::string told;
        } selections[] = { { "Other", Told(IDS_SET_ROW_UNREADABLE, "Other") }, { "Alpha", Told(IDS_SET_ACTIVE_UNKNOWN) } };
        for (const auto& [name, told] : selections)
        {
            SCOPED_TRACE(name);
            SelectByName(hDlg, name);
            EXPECT_EQ(PressSetTelling(hDlg), Messages{ told });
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

TEST_F(ListingAndSetTest, CommandLinesCompareByteForByteAndNamesWithoutCase)
{
    // The run-time compares names in the system's ANSI code page from the start.
    EXPECT_EQ(_getmbcp(), static_cast<int>(::GetACP()));

    // In code page 932, 0x83 leads a double-byte character: 0x83 0x61 and
    // 0x83 0x41 are different characters, though their trail bytes look like
    // "a" and "A". A command line is never compared by letters: a debugger's
    // -g and -G are different options.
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
        { "single-byte letters differ in case", "dbg \x83\x61 ABC.exe", "DBG \x83\x61 abc.EXE", true },
        { "an option differs in case", "windbg.exe -p %ld -e %ld -g", "windbg.exe -p %ld -e %ld -G", true },
        { "identical", "dbg \x83\x61.exe", "dbg \x83\x61.exe", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_key.RemoveAll();
        m_key.Set("DEBUGGER", Sz(c.active));
        m_key.Set("Other", Sz(c.selected));
        Run([&](HWND hDlg) {
            SelectByName(hDlg, "Other");
            PressSet(hDlg);
        });
        EXPECT_EQ(m_key.Get("Debugger"), Sz(c.bWrites ? c.selected : c.active));
        EXPECT_EQ(m_key.Get("Previous debugger"), c.bWrites ? std::optional<RegValue>(Sz(c.active)) : std::nullopt);
    }
}

TEST_F(ListingAndSetTest, CommandLinesThatDifferOnlyInCaseAreEachMadeActive)
{
    const std::string lower = "windbg.exe -p %ld -e %ld -g";
    const std::string upper = "windbg.exe -p %ld -e %ld -G";
    m_key.Set("Debugger", Sz(lower));
    m_key.Set("Go", Sz(lower));
    m_key.Set("Go on", Sz(upper));
    Run([&](HWND hDlg) {
        const struct
        {
            const char* selected;
            std::string debugger;
            std::string previous;
        } steps[] = {
            { "Go on", upper, lower },
            { "Go", lower, upper },
            { "Previous debugger", upper, lower },
        };
        for (const auto& step : steps)
        {
            SCOPED_TRACE(step.selected);
            SelectByName(hDlg, step.selected);
            PressSet(hDlg);
            EXPECT_EQ(m_key.Get("Debugger"), Sz(step.debugger));
            EXPECT_EQ(m_key.Get("Previous debugger"), Sz(step.previous));
            EXPECT_EQ(ListRows(List(hDlg)), ExpectedRows(m_key));
        }
    });
}

TEST_F(ListingAndSetTest, CommandLinesKeepTheTypeThatMakesThemWork)
{
    // Windows expands the variables of a REG_EXPAND_SZ "Debugger" before it
    // starts the debugger; the same text as REG_SZ starts nothing.
    const std::string expanding = "%SystemRoot%\\system32\\mydbg.exe -p %ld -e %ld";
    const RegValue expandSz = Raw(REG_EXPAND_SZ, expanding + '\0');
    const RegValue otherExpandSz = Raw(REG_EXPAND_SZ, std::string("%ProgramFiles%\\x\\x.exe -p %ld -e %ld") + '\0');
    m_key.Set("Debugger", expandSz);
    m_key.Set("Alpha", Sz(kAlpha));
    m_key.Set("Expanding", otherExpandSz);
    m_key.Set("Plain", Sz(expanding));
    Run([&](HWND hDlg) {
        const struct
        {
            const char* what;
            const char* selected;
            RegValue debugger;
            RegValue previous;
        } steps[] = {
            { "another debugger: the active one is saved as it was", "Alpha", Sz(kAlpha), expandSz },
            { "restored: the type comes back with the text", "Previous debugger", expandSz, Sz(kAlpha) },
            { "a row of REG_EXPAND_SZ stays one", "Expanding", otherExpandSz, expandSz },
            { "restored again", "Previous debugger", expandSz, otherExpandSz },
            { "the same text of another type is another command line", "Plain", Sz(expanding), expandSz },
        };
        for (const auto& step : steps)
        {
            SCOPED_TRACE(step.what);
            SelectByName(hDlg, step.selected);
            PressSet(hDlg);
            EXPECT_EQ(m_key.Get("Debugger"), step.debugger);
            EXPECT_EQ(m_key.Get("Previous debugger"), step.previous);
            EXPECT_EQ(m_key.Get("Expanding"), otherExpandSz);
            EXPECT_EQ(ListRows(List(hDlg)), ExpectedRows(m_key));
        }
        // Selecting the active row itself writes nothing more.
        SelectByName(hDlg, "Debugger");
        PressSet(hDlg);
        EXPECT_EQ(m_key.Get("Debugger"), Sz(expanding));
        EXPECT_EQ(m_key.Get("Previous debugger"), expandSz);
    });
}

TEST_F(ListingAndSetTest, AutoIsReadAndWrittenAsWindowsReadsIt)
{
    // Windows reads a REG_DWORD "Auto" as a number, and text as text.
    const struct
    {
        const char* what;
        std::optional<RegValue> autoBefore;
        bool bChecked;                // the box as the dialog opens
        std::optional<bool> setBox;   // what the user makes of it, if anything
        RegValue autoAfter;
    } cases[] = {
        { "text 0, unchecked", Sz("0"), true, false, Sz("1") },
        { "text 1, checked", Sz("1"), false, true, Sz("0") },
        { "text 0, left alone", Sz("0"), true, std::nullopt, Sz("0") },
        { "REG_DWORD 0, unchecked", Dword(0), true, false, Dword(1) },
        { "REG_DWORD 1, checked", Dword(1), false, true, Dword(0) },
        { "REG_DWORD 0, left alone: Enter at once keeps it", Dword(0), true, std::nullopt, Dword(0) },
        { "REG_DWORD 5, left alone", Dword(5), false, std::nullopt, Dword(1) },
        { "absent, checked", std::nullopt, false, true, Sz("0") },
        { "absent, left alone", std::nullopt, false, std::nullopt, Sz("1") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_key.RemoveAll();
        m_key.Set("Debugger", Sz(kWinedbg));
        if (c.autoBefore)
            m_key.Set("Auto", *c.autoBefore);
        Run([&](HWND hDlg) {
            EXPECT_EQ(IsChecked(hDlg), c.bChecked);
            if (c.setBox)
                SetChecked(hDlg, *c.setBox);
            PressSet(hDlg);
            EXPECT_EQ(m_key.Get("Auto"), c.autoAfter);
            EXPECT_EQ(m_key.Get("Debugger"), Sz(kWinedbg));
        });
    }
}
}
