#include "aedebug/AeDebugDlg.h"
#include "aedebug/ValueText.h"
#include "res/resource.h"
#include "support/AeDebugDialog.h"
#include "support/RegistryFaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <commctrl.h>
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
    } cases[] = {
        { "no values", {}, false },
        { "only Auto and the hot key", { { "Auto", Sz("0") }, { "UserDebuggerHotKey", Dword(0) } }, true },
        { "default value not listed", { { "", Sz("default") }, { "Debugger", Sz(kWinedbg) } }, false },
        { "names compared without case", { { "auto", Sz("0") }, { "USERDEBUGGERHOTKEY", Sz("x") } }, true },
        { "Auto 0", { { "Auto", Sz("0") }, { "Debugger", Sz(kWinedbg) } }, true },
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
        EXPECT_EQ(told, Messages{});
    }
}

// What the listing tells of an "Auto" that is not a plain value: its type,
// its data as the registry editor shows them, and the box as it left it.
std::string AutoOdd(const char* type, const std::string& data, bool bChecked)
{
    return Told(IDS_LIST_AUTO_ODD, type, ERROR_SUCCESS, data, ProgramText(bChecked ? IDS_BOX_CHECKED : IDS_BOX_CLEAR));
}

TEST_F(ListingAndSetTest, AutoIsShownAsReadAndOnlyAPlainOneIsWrittenUnasked)
{
    // The box starts clear; with no row selected, Set writes "Auto" alone.
    // Windows reads the plain values alike: text "0" or "1", the number 0 or
    // 1. Any other is told, shown as its data read as text (checked for
    // "0"; left as it was without data, or with more than can be read), and
    // written only when the user changes the box: then as a plain one.
    const std::string zero("0\0", 2);
    std::string hundred;
    for (int i = 0; i < 100; ++i)
        hundred += static_cast<char>(0x80 + i);
    const struct
    {
        const char* what;
        std::optional<RegValue> autoBefore;
        bool bChecked;
        std::string told;
        std::optional<RegValue> untouched; // "Auto" after Set, the box as it opened
        RegValue changed;                  // after Set with the box changed
    } cases[] = {
        { "absent", std::nullopt, false, "", Sz("1"), Sz("0") },
        { "text 0", Sz("0"), true, "", Sz("0"), Sz("1") },
        { "text 1", Sz("1"), false, "", Sz("1"), Sz("0") },
        { "text 0 without its zero byte", Raw(REG_SZ, "0"), true, "", Sz("0"), Sz("1") },
        { "number 0", Dword(0), true, "", Dword(0), Dword(1) },
        { "number 1", Dword(1), false, "", Dword(1), Dword(0) },
        { "text 00", Sz("00"), false, AutoOdd("REG_SZ", "\"00\"", false), Sz("00"), Sz("0") },
        { "text 0x", Sz("0x"), false, AutoOdd("REG_SZ", "\"0x\"", false), Sz("0x"), Sz("0") },
        { "text abc", Sz("abc"), false, AutoOdd("REG_SZ", "\"abc\"", false), Sz("abc"), Sz("0") },
        { "text 2", Sz("2"), false, AutoOdd("REG_SZ", "\"2\"", false), Sz("2"), Sz("0") },
        { "empty text", Sz(""), false, AutoOdd("REG_SZ", "\"\"", false), Sz(""), Sz("0") },
        { "no data", Raw(REG_SZ, ""), false, AutoOdd("REG_SZ", "\"\"", false), Raw(REG_SZ, ""), Sz("0") },
        { "number 2", Dword(2), false, AutoOdd("REG_DWORD", "2", false), Dword(2), Dword(0) },
        { "number 0x30, whose bytes read as the text 0", Dword(0x30), true, AutoOdd("REG_DWORD", "48", true), Dword(0x30),
          Dword(1) },
        { "REG_EXPAND_SZ 0", Raw(REG_EXPAND_SZ, zero), true, AutoOdd("REG_EXPAND_SZ", "\"0\"", true),
          Raw(REG_EXPAND_SZ, zero), Sz("1") },
        { "REG_BINARY 0", Raw(REG_BINARY, zero), true, AutoOdd("REG_BINARY", "30 00", true), Raw(REG_BINARY, zero), Sz("1") },
        // Stored as UTF-16, the list's end an empty string: its bytes read as text "0".
        { "REG_MULTI_SZ 0", Raw(REG_MULTI_SZ, std::string("0\0\0", 3)), true,
          AutoOdd("REG_MULTI_SZ", "30 00 00 00 00 00", true), Raw(REG_MULTI_SZ, std::string("0\0\0", 3)), Sz("1") },
        { "REG_DWORD of two bytes", Raw(REG_DWORD, std::string(2, '\0')), false, AutoOdd("REG_DWORD", "00 00", false),
          Raw(REG_DWORD, std::string(2, '\0')), Dword(0) },
        // Windows' words would mislead for text too long: it refused nothing.
        { "too long for the buffer", Sz(std::string(300, '0')), false,
          Told(IDS_LIST_AUTO_TOO_LONG, "REG_SZ", ERROR_SUCCESS, "602", ProgramText(IDS_BOX_CLEAR)),
          Sz(std::string(300, '0')), Sz("0") },
        // Told cut short, and marked so, never as empty.
        { "text of 259 characters", Sz(std::string(259, 'x')), false,
          AutoOdd("REG_SZ", "\"" + std::string(200, 'x') + "\"...", false), Sz(std::string(259, 'x')), Sz("0") },
        { "binary data of 100 bytes", Raw(REG_BINARY, hundred), false,
          AutoOdd("REG_BINARY", Hex(Raw(REG_BINARY, hundred.substr(0, 64)).data) + "...", false), Raw(REG_BINARY, hundred), Sz("0") },
    };
    for (const auto& c : cases)
    {
        for (const bool bChange : { false, true })
        {
            SCOPED_TRACE(std::string(c.what) + (bChange ? ", the box changed" : ", the box untouched"));
            m_key.RemoveAll();
            m_key.Set("Debugger", Sz(kWinedbg));
            if (c.autoBefore)
                m_key.Set("Auto", *c.autoBefore);
            Messages told;
            Run(
                [&](HWND hDlg) {
                    EXPECT_EQ(IsChecked(hDlg), c.bChecked);
                    if (bChange)
                        SetChecked(hDlg, !c.bChecked);
                    PressSet(hDlg);
                    EXPECT_EQ(IsChecked(hDlg), c.bChecked != bChange);
                    EXPECT_EQ(m_key.Get("Auto"), bChange ? c.changed : c.untouched);
                    if (!bChange)
                        return;
                    // The box changed back, on the same list: "Auto" is a
                    // plain value now, the one Set wrote, and is written
                    // again, of its type.
                    SetChecked(hDlg, c.bChecked);
                    PressSet(hDlg);
                    EXPECT_EQ(m_key.Get("Auto"), c.changed.type == REG_DWORD ? Dword(c.bChecked ? 0 : 1)
                                                                             : Sz(c.bChecked ? "0" : "1"));
                },
                &told);
            EXPECT_EQ(told, c.told.empty() ? Messages{} : Messages{ c.told });
            EXPECT_EQ(m_key.Get("Debugger"), Sz(kWinedbg));
        }
    }

    // A full-width zero, which the ANSI functions hand back as "0", is no
    // plain value: told as it is, and left.
    m_key.RemoveAll();
    m_key.Set("Debugger", Sz(kWinedbg));
    m_key.SetWide(L"Auto", L"\xFF10");
    Messages told;
    Run(
        [&](HWND hDlg) {
            EXPECT_FALSE(IsChecked(hDlg));
            PressSet(hDlg);
        },
        &told);
    EXPECT_EQ(told, Messages{ AutoOdd("REG_SZ", "\"\xEF\xBC\x90\"", false) });
    EXPECT_EQ(m_key.GetWide(L"Auto"), std::wstring(L"\xFF10"));
}

// Moves the focus alone to row nRow, as Ctrl with an arrow key does: the
// selection stays where it was.
void FocusRow(HWND hList, int nRow)
{
    LVITEMA item = {};
    item.stateMask = LVIS_FOCUSED;
    item.state = LVIS_FOCUSED;
    ::SendMessageA(hList, LVM_SETITEMSTATE, static_cast<WPARAM>(nRow), reinterpret_cast<LPARAM>(&item));
}

int FocusedRow(HWND hList)
{
    return static_cast<int>(::SendMessageA(hList, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), MAKELPARAM(LVNI_FOCUSED, 0)));
}

TEST_F(ListingAndSetTest, SetWritesAutoAndChangesDebuggerOnlyForANewCommandLine)
{
    // Set writes the selected row, never the focused one: a single-selection
    // list view lets them part (Ctrl with the arrow keys moves the focus
    // alone; a click below the last row clears the selection and leaves the
    // focus).
    const struct
    {
        const char* what;
        const char* selected; // NULL: no row selected
        const char* focused;  // NULL: the focus where the selection leaves it
        bool bCheck;
        Values expected;
        bool bRebuilt;
    } cases[] = {
        { "no row selected", NULL, NULL, true,
          { { "Auto", Sz("0") }, { "Debugger", Sz(kWinedbg) }, { "Alpha", Sz(kAlpha) }, { "Beta", Sz(kBeta) } }, false },
        { "the Debugger row", "Debugger", NULL, false,
          { { "Auto", Sz("1") }, { "Debugger", Sz(kWinedbg) }, { "Alpha", Sz(kAlpha) }, { "Beta", Sz(kBeta) } }, false },
        { "another debugger", "Alpha", NULL, false,
          { { "Auto", Sz("1") }, { "Debugger", Sz(kAlpha) }, { "Alpha", Sz(kAlpha) }, { "Beta", Sz(kBeta) },
            { "Previous debugger", Sz(kWinedbg) } },
          true },
        { "no row selected, another focused", NULL, "Beta", true,
          { { "Auto", Sz("0") }, { "Debugger", Sz(kWinedbg) }, { "Alpha", Sz(kAlpha) }, { "Beta", Sz(kBeta) } }, false },
        { "a row selected, another focused", "Alpha", "Beta", false,
          { { "Auto", Sz("1") }, { "Debugger", Sz(kAlpha) }, { "Alpha", Sz(kAlpha) }, { "Beta", Sz(kBeta) },
            { "Previous debugger", Sz(kWinedbg) } },
          true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_key.RemoveAll();
        m_key.Set("Auto", Sz("1"));
        m_key.Set("Debugger", Sz(kWinedbg));
        m_key.Set("Alpha", Sz(kAlpha));
        m_key.Set("Beta", Sz(kBeta));
        Run([&](HWND hDlg) {
            int nSelected = -1;
            if (c.selected != NULL)
            {
                nSelected = RowOf(hDlg, c.selected);
                SelectRow(List(hDlg), nSelected);
            }
            if (c.focused != NULL)
            {
                const int nFocused = RowOf(hDlg, c.focused);
                FocusRow(List(hDlg), nFocused);
                // Else the case could not tell the two apart.
                ASSERT_EQ(FocusedRow(List(hDlg)), nFocused);
                ASSERT_EQ(SelectedRows(List(hDlg)), nSelected < 0 ? std::vector<int>{} : std::vector<int>{ nSelected });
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
    // Wine lists in name order: "Alpha", "Debugger", "Previous debugger".
    // The first Set swaps in the previous debugger from the last row; a
    // selection kept by its index through the rebuild would be that row
    // again, which now holds the line just replaced, and swap them back.
    m_key.Set("Alpha", Sz(kAlpha));
    m_key.Set("Debugger", Sz(kWinedbg));
    m_key.Set("Previous debugger", Sz(kBeta));
    ASSERT_EQ(m_key.Names(), (std::vector<std::string>{ "Alpha", "Debugger", "Previous debugger" }))
        << "the test assumes Wine's order of names";
    Run([&](HWND hDlg) {
        SelectByName(hDlg, "Previous debugger");
        PressSet(hDlg);
        const Values afterFirst = m_key.ValueMap();
        ASSERT_EQ(afterFirst.at("Debugger"), Sz(kBeta));
        ASSERT_EQ(afterFirst.at("Previous debugger"), Sz(kWinedbg));
        EXPECT_TRUE(SelectedRows(List(hDlg)).empty()) << "the rebuilt list keeps a selection";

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

TEST_F(ListingAndSetTest, ListingThatStopsBeforeDebuggerReadsItByName)
{
    // Wine enumerates in name order: "Alpha", then the long name, which ends
    // the listing, then "Debugger" and the rest, never listed. The active
    // command line is read all the same, and Set saves it.
    const std::string name260 = "C" + std::string(259, 'c');
    const struct
    {
        const char* what;
        bool bDebugger;
        Values expected;
    } cases[] = {
        { "Debugger not reached: read by its name, and saved", true,
          { { "Auto", Sz("1") }, { "Alpha", Sz(kAlpha) }, { name260, Sz(kWinedbg) }, { "Debugger", Sz(kAlpha) },
            { "Previous debugger", Sz(kBeta) } } },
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
        Messages toldAtStart;
        Run(
            [&](HWND hDlg) {
                EXPECT_EQ(ListRows(List(hDlg)), (std::vector<ListRow>{ { "Alpha", kAlpha } }));
                SelectByName(hDlg, "Alpha");
                // Set that wrote "Debugger" reads the list again, which stops again.
                EXPECT_EQ(PressSetTelling(hDlg), Messages{ Told(IDS_LIST_NAME_TOO_LONG) });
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
        // "Previous debugger" did not exist: it now holds the line that
        // "Debugger" still holds, and nothing is lost.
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

TEST_F(ListingAndSetTest, ASetThatWindowsStopsHalfwayLeavesTheKeyAsItWas)
{
    // "Previous debugger" holds a command line when Windows refuses the new
    // "Debugger" after the active one was saved there: it is put back, the
    // same bytes of the same type. When Windows refuses that too, the
    // message names its type and holds it, whole, as its last paragraph,
    // whatever the listing after Set tells.
    RegistryFaults faults;
    ASSERT_TRUE(faults.Installed());
    const DWORD dwUiThread = ::GetCurrentThreadId();
    const std::wstring cyrillic = L"C:\\\u041e\u0442\u043b\u0430\u0434\u0447\u0438\u043a\\dbg.exe -p %ld -e %ld";
    const std::string cyrillicUtf8 = "C:\\\xD0\x9E\xD1\x82\xD0\xBB\xD0\xB0\xD0\xB4\xD1\x87\xD0\xB8\xD0\xBA\\dbg.exe -p %ld -e %ld";
    // A few thousand characters, and several KiB of other data: far beyond
    // what the list shows, and whole all the same.
    std::string longLine = "C:\\dbg\\long.exe -p %ld -e %ld";
    while (longLine.size() < 5000)
        longLine += " -x" + std::to_string(longLine.size());
    std::string binary;
    for (int i = 0; i < 6 * 1024; ++i)
        binary += static_cast<char>(i * 7 + 1);
    // Longer than the longest command line that Windows starts: cut there.
    const std::string tooLong(40000, 'T');
    // Binary data whose hexadecimal is longer than that: cut after the last
    // whole byte there, and what is left out counted in characters, as shown.
    std::string pastTheCut;
    for (int i = 0; i < 12 * 1024; ++i)
        pastTheCut += static_cast<char>(i * 7 + 1);
    const std::string pastTheCutHex = Hex(Raw(REG_BINARY, pastTheCut).data);
    const std::string pastTheCutShown = pastTheCutHex.substr(0, pastTheCutHex.rfind(' ', 32767));
    RegValue spareZeros = WideSz(L"C:\\tools\\beta.exe -p %ld -e %ld");
    spareZeros.data.resize(spareZeros.data.size() + 7 * sizeof(WCHAR), 0);
    const RegValue oddBytes = Raw(REG_SZ, std::string("a\0b\0c", 5));
    // A debugger of a name that the code page lacks: a value that only the
    // Unicode functions can address, and which Set must leave as it is too.
    const std::wstring otherName = L"\u041e\u0442\u043b\u0430\u0434\u0447\u0438\u043a";
    const std::wstring winedbg = L"winedbg --auto %ld %ld";
    const std::wstring alpha = L"C:\\tools\\alpha.exe -p %ld -e %ld";
    const struct
    {
        const char* what;
        RegValue previous;
        bool bPutBackRefused;
        const char* type = "";              // the type the message names
        std::string lost = "";              // the last paragraph, as UTF-8
        int nLeftOut = 0;                   // characters the message leaves out
        std::optional<std::wstring> autoValue = {}; // "Auto", which the listing after Set may tell about
        DWORD dwPutBackError = ERROR_ACCESS_DENIED; // why Windows refuses to put it back
        bool bAsBytes = false;              // text shown as its bytes, as text it would be cut short
        bool bStored = false;               // previous holds the bytes as the registry stores them
    } cases[] = {
        { "REG_EXPAND_SZ without its zero byte, put back", Raw(REG_EXPAND_SZ, "%SystemRoot%\\dbg.exe -p %ld"), false },
        { "REG_BINARY, put back", Raw(REG_BINARY, "\x01\x02"), false },
        { "text the code page lacks, put back", WideSz(cyrillic), false, "", "", 0, {}, ERROR_ACCESS_DENIED, false, true },
        { "a long line, put back", Sz(longLine), false },
        { "several KiB of binary data, put back", Raw(REG_BINARY, binary), false },
        // Text stored as no ANSI function writes it: ending in half of a
        // character, and with zeros after its own.
        { "text of an odd number of bytes, put back", oddBytes, false, "", "", 0, {}, ERROR_ACCESS_DENIED, false, true },
        { "text with the spare zeros of its buffer, put back", spareZeros, false, "", "", 0, {}, ERROR_ACCESS_DENIED,
          false, true },
        { "text, not put back", Sz(kBeta), true, "REG_SZ", kBeta },
        // Typed back as plain text, it would no longer start.
        { "REG_EXPAND_SZ, not put back", Raw(REG_EXPAND_SZ, std::string("%SystemRoot%\\dbg.exe -p %ld") + '\0'), true,
          "REG_EXPAND_SZ",
          "%SystemRoot%\\dbg.exe -p %ld" },
        { "REG_BINARY, not put back", Raw(REG_BINARY, "\x01\xAB"), true, "REG_BINARY", "01 AB" },
        { "text the code page lacks, not put back", WideSz(cyrillic), true, "REG_SZ", cyrillicUtf8, 0, {},
          ERROR_ACCESS_DENIED, false, true },
        { "a long line, not put back", Sz(longLine), true, "REG_SZ", longLine },
        { "several KiB of binary data, not put back", Raw(REG_BINARY, binary), true, "REG_BINARY", Hex(Raw(REG_BINARY, binary).data) },
        { "longer than Windows starts, not put back", Sz(tooLong), true, "REG_SZ", tooLong.substr(0, 32767),
          40000 - 32767 },
        { "binary data past the cut, not put back", Raw(REG_BINARY, pastTheCut), true, "REG_BINARY", pastTheCutShown,
          static_cast<int>(pastTheCutHex.size() - pastTheCutShown.size()) },
        // Each paragraph gives the reason of its own refusal.
        { "not put back for another reason than Debugger's", Sz(kBeta), true, "REG_SZ", kBeta, 0, {},
          ERROR_NO_SYSTEM_RESOURCES },
        // The listing after Set tells of "Auto": its paragraph comes before the line.
        { "not put back, and an Auto to tell of", Sz(kBeta), true, "REG_SZ", kBeta, 0, L"00" },
        // No line to copy: no last paragraph that another could pass for.
        { "empty text, not put back", Sz(""), true, "REG_SZ", "", 0, L"00" },
        { "empty binary data, not put back", Raw(REG_BINARY, ""), true, "REG_BINARY", "", 0, L"00" },
        // Text that a zero character, or half of one, would cut short: all its bytes.
        { "text with a zero inside, not put back", Raw(REG_SZ, std::string("abc\0def\0", 8)), true, "REG_SZ",
          Hex(WideSz(std::wstring(L"abc\0def", 7)).data), 0, {}, ERROR_ACCESS_DENIED, true },
        { "text that begins with a zero, not put back", Raw(REG_EXPAND_SZ, std::string("\0abc\0", 5)), true,
          "REG_EXPAND_SZ", Hex(WideSz(std::wstring(L"\0abc", 4)).data), 0, {}, ERROR_ACCESS_DENIED, true },
        { "text of an odd number of bytes, not put back", oddBytes, true, "REG_SZ", "61 00 62 00 63", 0, {},
          ERROR_ACCESS_DENIED, true, true },
        // As a program that writes its whole buffer leaves it: nothing after
        // the text but zeros, so it is whole as text.
        { "text with the spare zeros of its buffer, not put back", spareZeros, true, "REG_SZ", kBeta, 0, {},
          ERROR_ACCESS_DENIED, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_key.RemoveAll();
        m_key.Set("Debugger", Sz(kWinedbg));
        m_key.Set("Alpha", Sz(kAlpha));
        m_key.SetWide(otherName, cyrillic);
        if (c.autoValue)
            m_key.SetWide(L"Auto", *c.autoValue);
        if (c.bStored)
            m_key.SetNative(L"Previous debugger", c.previous);
        else
            m_key.Set("Previous debugger", c.previous);
        ASSERT_EQ(m_key.WideNames().back(), otherName) << "the test assumes Wine's order of names";
        // Put back, the key holds what it held, as the registry stores it,
        // and "Auto" as the box asks for; not put back, "Previous debugger"
        // holds the line that "Debugger" still holds.
        std::map<std::wstring, RegValue> expected = m_key.StoredValueMap();
        if (!c.autoValue)
            expected[L"Auto"] = WideSz(L"1");
        if (c.bPutBackRefused)
        {
            expected = { { L"Auto", WideSz(c.autoValue ? *c.autoValue : L"1") },
                         { L"Debugger", WideSz(winedbg) },
                         { L"Previous debugger", WideSz(winedbg) },
                         { L"Alpha", WideSz(alpha) },
                         { otherName, WideSz(cyrillic) } };
        }
        Messages toldAtStart;
        Run(
            [&](HWND hDlg) {
                SelectByName(hDlg, "Alpha");
                if (c.bPutBackRefused)
                    faults.Arm(RegistryFaults::kRegSetValueExW, 1, c.dwPutBackError, dwUiThread);
                faults.RefuseWritesOf("Debugger", ERROR_ACCESS_DENIED);
                const Messages told = PressSetTelling(hDlg);
                faults.Disarm();
                if (!c.bPutBackRefused)
                {
                    EXPECT_EQ(told, Messages{ Told(IDS_SET_DEBUGGER_REFUSED_RESTORED, "", ERROR_ACCESS_DENIED) });
                    // The key is as it was: the list is not read again.
                    EXPECT_EQ(SelectedRows(List(hDlg)), std::vector<int>{ RowOf(hDlg, "Alpha") });
                    return;
                }
                std::string expectedText =
                    Both(Told(IDS_SET_DEBUGGER_REFUSED, "", ERROR_ACCESS_DENIED),
                         Told(c.lost.empty() ? IDS_SET_PREVIOUS_LOST_EMPTY : IDS_SET_PREVIOUS_LOST, c.type,
                              c.dwPutBackError));
                if (c.bAsBytes)
                    expectedText = Both(expectedText, Told(IDS_SET_LOST_AS_BYTES));
                if (c.nLeftOut > 0)
                    expectedText = Both(expectedText, Told(IDS_SET_LOST_CUT, std::to_string(c.nLeftOut)));
                if (!toldAtStart.empty())
                    expectedText = Both(expectedText, toldAtStart.front());
                ASSERT_EQ(told.size(), 1u);
                EXPECT_EQ(told.front(), c.lost.empty() ? expectedText : Both(expectedText, c.lost));
                // The line is the last paragraph, to copy whole.
                if (!c.lost.empty())
                {
                    EXPECT_EQ(told.front().substr(told.front().rfind("\n\n") + 2), c.lost);
                }
                // The list read again, the debugger of a name the code page
                // lacks last, as Wine enumerates.
                std::vector<ListRow> rows = ExpectedRows(m_key);
                rows.push_back({ std::string(otherName.size(), '?'), UnreadableMarker() });
                EXPECT_EQ(ListRows(List(hDlg)), rows);
            },
            &toldAtStart);
        EXPECT_EQ(toldAtStart.empty(), !c.autoValue);
        EXPECT_EQ(m_key.StoredValueMap(), expected);
    }

    // What "Previous debugger" holds cannot be kept: nothing is replaced,
    // whether Windows refused to read it (its size, or then its data at
    // every try) or another program kept making it longer than it was at
    // each read, which is no refusal and is told as what it is. Grown once,
    // it is read again and kept, and the Set goes on. Set reads "Auto", reads
    // it back once written, reads "Debugger" again, then the size of
    // "Previous debugger".
    enum Disturbance
    {
        kSizeRefused,
        kDataRefused,
        kKeptGrowing,
        kGrownOnce
    };
    const struct
    {
        const char* what;
        Disturbance disturbance;
        DWORD dwReason; // ERROR_SUCCESS: kept
    } keeping[] = {
        { "its size read refused", kSizeRefused, ERROR_ACCESS_DENIED },
        // Windows short of resources to hand the data over: its reason, not
        // a value that changed.
        { "its data read refused at every try", kDataRefused, ERROR_NO_SYSTEM_RESOURCES },
        { "kept changing", kKeptGrowing, kKeptChanging },
        { "grown once", kGrownOnce, ERROR_SUCCESS },
    };
    for (const auto& c : keeping)
    {
        SCOPED_TRACE(c.what);
        m_key.RemoveAll();
        m_key.Set("Debugger", Sz(kWinedbg));
        m_key.Set("Previous debugger", Sz(kBeta));
        m_key.Set("Alpha", Sz(kAlpha));
        Run([&](HWND hDlg) {
            SelectByName(hDlg, "Alpha");
            switch (c.disturbance)
            {
            case kSizeRefused:
                faults.Arm(RegistryFaults::kRegQueryValueExW, 4, c.dwReason, dwUiThread);
                break;
            case kDataRefused:
                faults.RefuseDataReadsOf(L"Previous debugger", c.dwReason);
                break;
            case kKeptGrowing:
                faults.GrowWhileRead(L"Previous debugger");
                break;
            case kGrownOnce:
                faults.GrowWhileRead(L"Previous debugger", 1);
                break;
            }
            const Messages told = PressSetTelling(hDlg);
            EXPECT_TRUE(c.disturbance == kSizeRefused ? faults.Injected() : faults.ReadDisturbed());
            faults.Disarm();
            EXPECT_EQ(told, c.dwReason == ERROR_SUCCESS ? Messages{}
                                                        : Messages{ Told(IDS_SET_PREVIOUS_NOT_KEPT, "", c.dwReason) });
            EXPECT_EQ(ListRows(List(hDlg)), ExpectedRows(m_key));
        });
        Values expected = { { "Auto", Sz("1") },
                            { "Debugger", Sz(kWinedbg) },
                            { "Previous debugger", Sz(kBeta) },
                            { "Alpha", Sz(kAlpha) } };
        if (c.dwReason == ERROR_SUCCESS)
        {
            expected["Debugger"] = Sz(kAlpha);
            expected["Previous debugger"] = Sz(kWinedbg);
        }
        EXPECT_EQ(m_key.ValueMap(), expected);
    }
}

TEST_F(ListingAndSetTest, AutoThatAnotherProgramChangedIsLeftAndListedAgain)
{
    // A debugger's installer writes "Auto" while the dialog is open. Set
    // reads it again: a value that no longer holds what the list read is
    // left as it is and told, and the list is read again, so that the box
    // shows it; unless the user changed the box, which Set then writes, in
    // the type that "Auto" has now. No listing read it when the key could
    // not be read at the start: then too it is left unless the box changes.
    const std::string zero("0\0", 2);
    const struct
    {
        const char* what;
        std::optional<RegValue> listed;  // "Auto" when the dialog opens
        std::optional<RegValue> written; // what another program leaves there
        bool bChange;                    // the user changes the box
        std::optional<RegValue> after;   // "Auto" after Set
        bool bToldChanged;               // Set tells so, and reads the list again
        bool bBoxAfter;
        std::string toldOdd = "";        // what the listing tells of "Auto", then
        const char* selected = NULL;     // a row selected, if any
        bool bUnreadableAtOpen = false;  // the key could not be read when the dialog opened
    } cases[] = {
        { "text 0, then 1", Sz("0"), Sz("1"), false, Sz("1"), true, false },
        { "text 1, then the number 0", Sz("1"), Dword(0), false, Dword(0), true, true },
        { "the number 1, then text 0", Dword(1), Sz("0"), false, Sz("0"), true, true },
        // Without "Auto" the box stays as it was.
        { "text 0, then removed", Sz("0"), std::nullopt, false, std::nullopt, true, true },
        { "none, then created", std::nullopt, Sz("0"), false, Sz("0"), true, true },
        { "text 0, then empty text", Sz("0"), Sz(""), false, Sz(""), true, false, AutoOdd("REG_SZ", "\"\"", false) },
        { "text 0, then no data", Sz("0"), Raw(REG_SZ, ""), false, Raw(REG_SZ, ""), true, true,
          AutoOdd("REG_SZ", "\"\"", true) },
        { "text 0, then binary", Sz("0"), Raw(REG_BINARY, zero), false, Raw(REG_BINARY, zero), true, true,
          AutoOdd("REG_BINARY", "30 00", true) },
        { "text 00, then abc", Sz("00"), Sz("abc"), false, Sz("abc"), true, false, AutoOdd("REG_SZ", "\"abc\"", false) },
        { "the number 1, then a number of two bytes", Dword(1), Raw(REG_DWORD, std::string(2, '\0')), false,
          Raw(REG_DWORD, std::string(2, '\0')), true, false, AutoOdd("REG_DWORD", "00 00", false) },
        // The number read again clears the box that text "0" checked.
        { "text 0, then the number 1", Sz("0"), Dword(1), false, Dword(1), true, false },
        // Changed in type only: as the registry stores them, these are the
        // bytes of text "0", 30 00 00 00, and another value all the same.
        { "text 0, then REG_EXPAND_SZ 0", Sz("0"), Raw(REG_EXPAND_SZ, zero), false, Raw(REG_EXPAND_SZ, zero), true, true,
          AutoOdd("REG_EXPAND_SZ", "\"0\"", true) },
        { "text 0, then the number 48", Sz("0"), Dword(0x30), false, Dword(0x30), true, true,
          AutoOdd("REG_DWORD", "48", true) },
        // The debugger is set all the same.
        { "text 0, then 1, a debugger selected", Sz("0"), Sz("1"), false, Sz("1"), true, false, "", "Alpha" },
        // The user's box is written, as asked, in the type that "Auto" has now.
        { "text 1, then abc, the box checked", Sz("1"), Sz("abc"), true, Sz("0"), false, true },
        { "the number 0, then text 0, the box cleared", Dword(0), Sz("0"), true, Sz("1"), false, false },
        { "text 1, then the number 1, the box checked", Sz("1"), Dword(1), true, Dword(0), false, true },
        // A value that is gone has no type to keep: text, as for none.
        { "the number 1, then removed, the box checked", Dword(1), std::nullopt, true, Sz("0"), false, true },
        // Unchanged: a plain value is written every time, as before.
        { "text 0, written again alike", Sz("0"), Sz("0"), false, Sz("0"), false, true },
        { "the number 1, written again alike", Dword(1), Dword(1), false, Dword(1), false, false },
        { "not read at the start", Sz("0"), Sz("0"), false, Sz("0"), false, false, "", NULL, true },
        { "not read at the start, the box checked", Sz("abc"), Sz("abc"), true, Sz("0"), false, true, "", NULL, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_key.RemoveAll();
        m_key.Set("Debugger", Sz(kWinedbg));
        m_key.Set("Alpha", Sz(kAlpha));
        if (c.listed)
            m_key.Set("Auto", *c.listed);
        const bool bOddAtOpen = c.listed == Sz("00");
        // The box as the first listing leaves it.
        const bool bAtOpen = !c.bUnreadableAtOpen && (c.listed == Sz("0") || c.listed == Dword(0));
        if (c.bUnreadableAtOpen)
            m_key.DenyAll();
        Messages toldAtStart;
        Run(
            [&](HWND hDlg) {
                if (c.bUnreadableAtOpen)
                    m_key.AllowAll();
                EXPECT_EQ(IsChecked(hDlg), bAtOpen);
                m_key.Remove("Auto");
                if (c.written)
                    m_key.Set("Auto", *c.written);
                if (c.bChange)
                    SetChecked(hDlg, !bAtOpen);
                if (c.selected != NULL)
                    SelectByName(hDlg, c.selected);
                std::string told = c.bToldChanged ? Told(IDS_SET_AUTO_CHANGED) : "";
                if (!c.toldOdd.empty())
                    told = Both(told, c.toldOdd);
                EXPECT_EQ(PressSetTelling(hDlg), told.empty() ? Messages{} : Messages{ told });
                EXPECT_EQ(m_key.Get("Auto"), c.after);
                EXPECT_EQ(IsChecked(hDlg), c.bBoxAfter);
                EXPECT_EQ(m_key.Get("Debugger"), Sz(c.selected != NULL ? kAlpha : kWinedbg));
                if (c.bToldChanged)
                {
                    EXPECT_EQ(ListRows(List(hDlg)), ExpectedRows(m_key));
                }
                // Set again, the box as it is now: the value is what the
                // list now shows, or what Set wrote, and nothing changed it;
                // a key without "Auto" gets one from the box.
                EXPECT_EQ(PressSetTelling(hDlg), Messages{});
                EXPECT_EQ(m_key.Get("Auto"), c.after ? c.after : Sz(c.bBoxAfter ? "0" : "1"));
            },
            &toldAtStart);
        Messages expectedAtStart;
        if (c.bUnreadableAtOpen)
            expectedAtStart = { Told(IDS_LIST_NOT_READ, kAeDebugPath, ERROR_ACCESS_DENIED) };
        else if (bOddAtOpen)
            expectedAtStart = { AutoOdd("REG_SZ", "\"00\"", false) };
        EXPECT_EQ(toldAtStart, expectedAtStart);
    }

    // A change to a look-alike that the ANSI functions hand back as the
    // same text is a change all the same.
    m_key.RemoveAll();
    m_key.Set("Auto", Sz("0"));
    Run([&](HWND hDlg) {
        m_key.SetWide(L"Auto", L"\xFF10");
        EXPECT_EQ(PressSetTelling(hDlg),
                  Messages{ Both(Told(IDS_SET_AUTO_CHANGED), AutoOdd("REG_SZ", "\"\xEF\xBC\x90\"", false)) });
        EXPECT_EQ(m_key.GetWide(L"Auto"), std::wstring(L"\xFF10"));
    });

    // After a Set that wrote the box, the box and "Auto" are as that Set
    // left them: another program's change is seen by the next Set too.
    m_key.RemoveAll();
    m_key.Set("Auto", Sz("1"));
    Run([&](HWND hDlg) {
        SetChecked(hDlg, true);
        PressSet(hDlg);
        ASSERT_EQ(m_key.Get("Auto"), Sz("0"));
        m_key.Set("Auto", Sz("1"));
        EXPECT_EQ(PressSetTelling(hDlg), Messages{ Told(IDS_SET_AUTO_CHANGED) });
        EXPECT_EQ(m_key.Get("Auto"), Sz("1"));
        EXPECT_FALSE(IsChecked(hDlg));
    });
}

// The dialog, which lists the key again when the test asks.
class CListedAgainDlg : public CAeDebugDlg
{
public:
    void ListAgain() { RefreshDebuggerList(); }
};

// The program's own memory told in Windows' words would blame Windows.
void ExpectNoWindowsWordsForMemory(const std::string& text)
{
    for (const DWORD dwError : { ERROR_NOT_ENOUGH_MEMORY, ERROR_OUTOFMEMORY })
        EXPECT_EQ(text.find(WindowsText(dwError)), std::string::npos) << text;
}

TEST_F(ListingAndSetTest, TheProgramsOwnLackOfMemoryIsNoRefusalOfWindows)
{
    // Each allocation of Set refused in turn: a name that cannot be copied
    // is the program's memory running out, not Windows refusing the call,
    // and the message says so in the program's words.
    RegistryFaults faults;
    ASSERT_TRUE(faults.Installed());
    const DWORD dwUiThread = ::GetCurrentThreadId();
    const auto fill = [&] {
        m_key.RemoveAll();
        m_key.Set("Auto", Sz("1"));
        m_key.Set("Debugger", Sz(kWinedbg));
        m_key.Set("Previous debugger", Sz(kBeta));
        m_key.Set("Alpha", Sz(kAlpha));
    };
    fill();
    std::string all;
    CListedAgainDlg dlg;
    RunDialog(dlg, [&](HWND hDlg) {
        for (int nCall = 1; nCall < 200; ++nCall)
        {
            SCOPED_TRACE("allocation " + std::to_string(nCall) + " of Set refused");
            SelectByName(hDlg, "Alpha");
            faults.Arm(RegistryFaults::kMalloc, nCall, ERROR_NOT_ENOUGH_MEMORY, dwUiThread);
            const Messages told = PressSetTelling(hDlg);
            faults.Disarm();
            if (!faults.Injected())
                return;
            for (const std::string& text : told)
            {
                ExpectNoWindowsWordsForMemory(text);
                all += text + "\n";
            }
            fill();
            EXPECT_EQ(CloseMessageBoxesDuring(dwUiThread, [&] { EXPECT_TRUE(OnWindowThread(hDlg, [&] { dlg.ListAgain(); })); }),
                      Messages{});
        }
        ADD_FAILURE() << "Set made 200 allocations and more";
    });
    // A name that could not be copied is told as such.
    EXPECT_NE(all.find(Told(IDS_SET_AUTO_REFUSED, "", kOutOfMemory)), std::string::npos) << all;
    EXPECT_NE(all.find(Told(IDS_SET_DEBUGGER_REFUSED_RESTORED, "", kOutOfMemory)), std::string::npos) << all;
    // And a "Debugger" that could not be read for it has not changed.
    EXPECT_NE(all.find(Told(IDS_SET_ACTIVE_UNKNOWN, "", kOutOfMemory)), std::string::npos) << all;
}

TEST(ValueTextTest, AReadWithNoKeyHeldIsNoText)
{
    // The key answers 0 bytes with no key held, as for a value without data:
    // that is a read that failed, not the empty text, and the type is not
    // one of a value.
    CRegistryKey key;
    char buffer[260];
    std::fill(std::begin(buffer), std::end(buffer), 'x');
    EXPECT_EQ(ReadValueText(key, buffer, sizeof buffer), -1);
    EXPECT_STREQ(buffer, "");

    ScratchKey scratch("ValueText");
    scratch.Set("empty", Raw(REG_SZ, ""));
    key.SetRoot(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(key.OpenSubKey(scratch.Path().c_str()));
    key.SetValueName("empty");
    EXPECT_EQ(ReadValueText(key, buffer, sizeof buffer), 0) << "a value without data is the empty text";
    EXPECT_EQ(key.GetType(), static_cast<DWORD>(REG_SZ));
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
    // Another program changes "Debugger" while the dialog is open. Set of
    // any row writes only "Auto", says so and lists the key again: the
    // Debugger row too, which shows the line the list read, and must not
    // pass for the active one.
    const struct
    {
        const char* what;
        std::optional<RegValue> listed;  // "Debugger" when the dialog opens
        std::optional<RegValue> changed; // what another program leaves there
        bool bReadable;                  // whether it can then be read as a command line
        const char* selected = "Alpha";
    } cases[] = {
        { "changed", Sz(kWinedbg), Sz("changed behind our back"), true },
        { "created", std::nullopt, Sz("created behind our back"), true },
        // The key had no active line; one that cannot be read is not none.
        { "created, not text", std::nullopt, Raw(REG_BINARY, "bin"), false },
        { "created, too long", std::nullopt, Sz(std::string(300, 'D')), false },
        { "emptied", Sz(kWinedbg), Sz(""), true },
        { "removed", Sz(kWinedbg), std::nullopt, true },
        { "same text, now with variables", Sz(kWinedbg), Raw(REG_EXPAND_SZ, std::string(kWinedbg) + '\0'), true },
        // Letters differ in meaning in a command line: another program's line.
        { "changed in the case of its letters only", Sz(kWinedbg), Sz("WINEDBG --AUTO %LD %LD"), true },
        { "changed, the Debugger row selected", Sz(kWinedbg), Sz("changed behind our back"), true, "Debugger" },
        { "same text, now with variables, the Debugger row selected", Sz(kWinedbg),
          Raw(REG_EXPAND_SZ, std::string(kWinedbg) + '\0'), true, "Debugger" },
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
            SelectByName(hDlg, c.selected);
            EXPECT_EQ(PressSetTelling(hDlg), Messages{ Told(IDS_SET_DEBUGGER_CHANGED) });
            // Only "Auto" is written, and the list shows the key as it is now.
            Values expected = { { "Auto", Sz("1") }, { "Previous debugger", Sz(kBeta) }, { "Alpha", Sz(kAlpha) } };
            if (c.changed)
                expected["Debugger"] = *c.changed;
            EXPECT_EQ(m_key.ValueMap(), expected);
            EXPECT_EQ(ListRows(List(hDlg)),
                      ExpectedRows(m_key, c.bReadable ? std::map<std::string, std::string>{}
                                                      : std::map<std::string, std::string>{ { "Debugger", UnreadableMarker() } }));
            EXPECT_TRUE(SelectedRows(List(hDlg)).empty());

            // The next Set of the same row: the Debugger row as it shows now
            // is the active line, with nothing to do; another saves what the
            // list now shows as active, or, where that cannot be read,
            // replaces nothing.
            SelectByName(hDlg, c.selected);
            if (!c.bReadable || std::string(c.selected) == "Debugger")
            {
                EXPECT_EQ(PressSetTelling(hDlg), c.bReadable ? Messages{} : Messages{ Told(IDS_SET_ACTIVE_UNKNOWN) });
                EXPECT_EQ(m_key.ValueMap(), expected);
                return;
            }
            PressSet(hDlg);
            EXPECT_EQ(m_key.Get("Debugger"), Sz(kAlpha));
            const bool bSaved = c.changed && !c.changed->data.empty() && c.changed->data[0] != 0;
            EXPECT_EQ(m_key.Get("Previous debugger"), bSaved ? *c.changed : Sz(kBeta));
        });
    }
}

TEST_F(ListingAndSetTest, ListingThatWindowsCutsShortIsTold)
{
    // Each refusal in the first listing, with what the dialog must say; the
    // list keeps what it could show, and "&Set" still works on it: Alpha,
    // listed first, is set, and Debugger's line is saved.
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
        { "the enumeration refused at its fourth value", RegistryFaults::kRegEnumValueW, 4, ERROR_ACCESS_DENIED,
          { { "Alpha", kAlpha }, { "Beta", kBeta } }, Told(IDS_LIST_STOPPED, "", ERROR_ACCESS_DENIED) },
        // Rows are added with LVM_DELETEALLITEMS first, then two messages each.
        { "a row refused by the list view", RegistryFaults::kListRowMessage, 4, ERROR_NOT_ENOUGH_MEMORY,
          { { "Alpha", kAlpha }, { "Debugger", kWinedbg } }, Told(IDS_LIST_ROW_REFUSED, "Beta") },
        { "the list not cleared", RegistryFaults::kListRowMessage, 1, ERROR_NOT_ENOUGH_MEMORY, {},
          Told(IDS_LIST_NOT_CLEARED) },
        // "Auto" is read last, after Alpha, Beta and Debugger.
        { "Auto refused", RegistryFaults::kRegQueryValueExW, 4, ERROR_ACCESS_DENIED,
          { { "Alpha", kAlpha }, { "Beta", kBeta }, { "Debugger", kWinedbg } },
          Told(IDS_LIST_AUTO_UNREADABLE, "", ERROR_ACCESS_DENIED) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_key.RemoveAll();
        m_key.Set("Alpha", Sz(kAlpha));
        // Read, it checks the box; not read, the box stays clear, and Set
        // must not write the clear box unasked.
        m_key.Set("Auto", Sz("0"));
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
                EXPECT_TRUE(faults.Injected());
                faults.Disarm();
                EXPECT_EQ(ListRows(List(hDlg)), c.rows);
                if (c.rows.empty())
                    return;
                SelectByName(hDlg, "Alpha");
                // The listing after Set reads the whole key.
                EXPECT_EQ(PressSetTelling(hDlg), Messages{});
                EXPECT_EQ(ListRows(List(hDlg)), ExpectedRows(m_key));
            },
            &told);
        EXPECT_EQ(told, Messages{ c.told });
        if (c.rows.empty())
            continue;
        EXPECT_EQ(m_key.Get("Debugger"), Sz(kAlpha));
        EXPECT_EQ(m_key.Get("Previous debugger"), Sz(kWinedbg));
        EXPECT_EQ(m_key.Get("Auto"), Sz("0"));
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

TEST_F(ListingAndSetTest, ADebuggerTheListingCouldNotReadIsReadAgainAtSet)
{
    // The listing could not read "Debugger"; Set reads it before it refuses.
    // Mended meanwhile, it is listed again and told; the next Set saves it.
    const std::wstring cyrillicPath = L"C:\\\u041e\u0442\u043b\u0430\u0434\u0447\u0438\u043a\\dbg.exe -p %ld";
    RegistryFaults faults;
    ASSERT_TRUE(faults.Installed());
    const struct
    {
        const char* what;
        RegValue atOpen;
        bool bRefusedRead;          // Windows refused the listing's read of it
        std::optional<RegValue> atSet; // what another program left there, if anything
        std::string told;
        bool bStored = false;          // atOpen and atSet hold the bytes as the registry stores them
    } cases[] = {
        // Not read at all, it is not known to have changed.
        { "refused to the listing, readable at Set", Sz(kBeta), true, std::nullopt, Told(IDS_SET_DEBUGGER_NOT_LISTED) },
        { "binary, mended", Raw(REG_BINARY, "bin"), false, Sz(kBeta), Told(IDS_SET_DEBUGGER_CHANGED) },
        { "too long, mended", Sz(std::string(300, 'D')), false, Sz(kBeta), Told(IDS_SET_DEBUGGER_CHANGED) },
        { "binary, removed", Raw(REG_BINARY, "bin"), false, std::optional<RegValue>(), Told(IDS_SET_DEBUGGER_CHANGED) },
        // Text without any data reads as no bytes at all: no active line.
        { "binary, mended to no data", Raw(REG_BINARY, "bin"), false, Raw(REG_SZ, ""), Told(IDS_SET_DEBUGGER_CHANGED) },
        // Still not whole text at Set: nothing is replaced.
        { "binary still", Raw(REG_BINARY, "bin"), false, Raw(REG_BINARY, "bin"), Told(IDS_SET_ACTIVE_UNKNOWN) },
        { "too long still", Sz(std::string(400, 'D')), false, Sz(std::string(400, 'D')), Told(IDS_SET_ACTIVE_UNKNOWN) },
        { "a number still", Dword(1), false, Dword(1), Told(IDS_SET_ACTIVE_UNKNOWN) },
        // Read through the ANSI functions it would come back with '?' for
        // each Cyrillic letter, and saved so it would lose the path.
        { "text the code page lacks, still", WideSz(cyrillicPath), false, WideSz(cyrillicPath),
          Told(IDS_SET_ACTIVE_UNKNOWN), true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_key.RemoveAll();
        m_key.Set("Alpha", Sz(kAlpha));
        const auto setDebugger = [&](const RegValue& value) {
            if (c.bStored)
                m_key.SetNative(L"Debugger", value);
            else
                m_key.Set("Debugger", value);
        };
        setDebugger(c.atOpen);
        m_key.Set("Previous debugger", Sz(kWinedbg));
        // Removed or without data, there is no active line to save.
        const bool bRemoved = !c.bRefusedRead && (!c.atSet || c.atSet->data.empty());
        const bool bMended = c.told != Told(IDS_SET_ACTIVE_UNKNOWN);
        Messages toldAtStart;
        CAeDebugDlg dlg;
        RunModal(
            [&] {
                // The listing reads Alpha, then Debugger, each as Unicode.
                if (c.bRefusedRead)
                    faults.Arm(RegistryFaults::kRegQueryValueExW, 2, ERROR_ACCESS_DENIED);
                return dlg.DoModal();
            },
            [&](HWND hDlg) {
                EXPECT_TRUE(!c.bRefusedRead || faults.Injected());
                faults.Disarm();
                EXPECT_EQ(CommandLineOf(hDlg, "Debugger"), UnreadableMarker());
                if (!c.atSet && !c.bRefusedRead)
                    m_key.Remove("Debugger");
                else if (c.atSet)
                    setDebugger(*c.atSet);
                SelectByName(hDlg, "Alpha");
                EXPECT_EQ(PressSetTelling(hDlg), Messages{ c.told });
                // Only "Auto" is written.
                Values expected = { { "Auto", Sz("1") }, { "Alpha", Sz(kAlpha) }, { "Previous debugger", Sz(kWinedbg) } };
                Values held = m_key.ValueMap();
                if (c.bStored)
                {
                    EXPECT_EQ(m_key.GetStored(L"Debugger"), c.atSet);
                    held.erase("Debugger");
                }
                else if (c.atSet || c.bRefusedRead)
                {
                    expected["Debugger"] = c.atSet ? *c.atSet : c.atOpen;
                }
                EXPECT_EQ(held, expected) << "replaced without being read";
                if (!bMended)
                    return;
                EXPECT_EQ(ListRows(List(hDlg)), ExpectedRows(m_key));
                SelectByName(hDlg, "Alpha");
                PressSet(hDlg);
                EXPECT_EQ(m_key.Get("Debugger"), Sz(kAlpha));
                EXPECT_EQ(m_key.Get("Previous debugger"), bRemoved ? Sz(kWinedbg) : Sz(kBeta));
            },
            &toldAtStart);
        EXPECT_EQ(toldAtStart, c.bRefusedRead ? Messages{ Told(IDS_LIST_VALUE_NOT_READ, "Debugger", ERROR_ACCESS_DENIED) }
                                              : Messages{});
    }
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
    // -g and -G are different options: either replaces the other, from any
    // row, "Previous debugger" too. The value names are found in any case.
    struct MbcpGuard
    {
        int nSaved = _getmbcp();
        ~MbcpGuard() { _setmbcp(nSaved); }
    } guard;
    ASSERT_EQ(_setmbcp(932), 0);

    const char* const lower = "windbg.exe -p %ld -e %ld -g";
    const char* const upper = "windbg.exe -p %ld -e %ld -G";
    const struct
    {
        const char* what;
        const char* active;
        const char* selected;
        bool bWrites;
        const char* row = "Other"; // the row that holds the selected line
    } cases[] = {
        { "trail bytes differ", "dbg \x83\x61.exe", "dbg \x83\x41.exe", true },
        { "single-byte letters differ in case", "dbg \x83\x61 ABC.exe", "DBG \x83\x61 abc.EXE", true },
        { "every letter differs in case", kWinedbg, "WINEDBG --AUTO %LD %LD", true },
        { "an option differs in case", lower, upper, true },
        { "an option differs in case, the other way", upper, lower, true },
        { "an option differs in case, from the Previous debugger row", lower, upper, true, "Previous debugger" },
        { "identical", "dbg \x83\x61.exe", "dbg \x83\x61.exe", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_key.RemoveAll();
        m_key.Set("DEBUGGER", Sz(c.active));
        m_key.Set(c.row, Sz(c.selected));
        Run([&](HWND hDlg) {
            SelectByName(hDlg, c.row);
            PressSet(hDlg);
            EXPECT_EQ(ListRows(List(hDlg)), ExpectedRows(m_key));
        });
        // The registry keeps the case in which a name was first written.
        Values expected = { { "Auto", Sz("1") }, { "DEBUGGER", Sz(c.bWrites ? c.selected : c.active) },
                            { c.row, Sz(c.selected) } };
        if (c.bWrites)
            expected["Previous debugger"] = Sz(c.active);
        EXPECT_EQ(m_key.ValueMap(), expected);
    }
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


TEST_F(ListingAndSetTest, AValueTheListingCouldNotReadIsToldAndNeverTakenForAChange)
{
    // Between the enumeration and the read of a value, Windows refuses the
    // read, or another program removes the value. Refused, it is a row with
    // the marker, told with Windows' reason; Set on it says that it was not
    // read, and a "Debugger" not read is not taken for one that another
    // program changed. Removed, it is no row, and a "Debugger" removed is
    // none: Set makes the row selected the active one, with none to save.
    // The value after a removed one moves up to its index, and is listed
    // all the same, unless it is removed too: then the list may be
    // incomplete, and says so. "Auto" removed is told as not read, the box
    // stays as it was, and Set writes no "Auto" unless the box changes.
    RegistryFaults faults;
    ASSERT_TRUE(faults.Installed());
    const std::string name260 = "C" + std::string(259, 'c');
    const struct
    {
        const char* what;
        const char* value;
        bool bRemoved;                  // else its read is refused
        bool bStopsBeforeDebugger;      // a name too long for the list comes first
        const char* removedToo = NULL;  // then removed at its read, too
        bool bAtSet = false;            // refused to Set, which reads it again, not to the listing
    } cases[] = {
        { "the read of a debugger refused", "Beta", false, false },
        { "the read of Debugger refused", "Debugger", false, false },
        { "the read of Debugger by its name refused", "Debugger", false, true },
        { "a debugger removed", "Beta", true, false },
        { "Debugger removed", "Debugger", true, false },
        { "a debugger removed, and Debugger after it", "Beta", true, false, "Debugger" },
        { "Auto removed", "Auto", true, false },
        // Not read, it is not known to have changed either.
        { "the read of Debugger refused to Set", "Debugger", false, false, NULL, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_key.RemoveAll();
        m_key.Set("Alpha", Sz(kAlpha));
        m_key.Set("Auto", Sz("1"));
        m_key.Set("Beta", Sz(kBeta));
        if (c.bStopsBeforeDebugger)
            m_key.Set(name260, Sz(kBeta));
        m_key.Set("Debugger", Sz(kWinedbg));
        ASSERT_EQ(m_key.Names().back(), "Debugger") << "the test assumes Wine's order of names";
        const char* const last = c.removedToo != NULL ? c.removedToo : c.value;
        const bool bDebugger = std::string(last) == "Debugger";
        const std::wstring value(c.value, c.value + strlen(c.value));
        const std::string stopped = c.bStopsBeforeDebugger ? Told(IDS_LIST_NAME_TOO_LONG) : "";
        // What a listing of the key as it is tells, if anything, then what Set tells first.
        const auto andStopped = [&](const std::string& first) {
            return stopped.empty() ? first : first.empty() ? stopped : Both(first, stopped);
        };
        const auto toldAs = [](const std::string& text) { return text.empty() ? Messages{} : Messages{ text }; };
        const auto rowsOf = [&] {
            std::vector<ListRow> rows = ExpectedRows(m_key);
            if (c.bStopsBeforeDebugger)
                rows.resize(2);
            return rows;
        };

        const auto refuse = [&] {
            faults.BeforeReading(value, [&] {
                    if (!c.bRemoved)
                    {
                        faults.Arm(RegistryFaults::kRegQueryValueExW, 1, ERROR_ACCESS_DENIED);
                        return;
                    }
                    m_key.Remove(c.value);
                    if (c.removedToo != NULL)
                        faults.BeforeReading(std::wstring(c.removedToo, c.removedToo + strlen(c.removedToo)),
                                             [&] { m_key.Remove(c.removedToo); });
                });
        };
        Messages toldAtStart;
        CAeDebugDlg dlg;
        RunModal(
            [&] {
                if (!c.bAtSet)
                    refuse();
                return dlg.DoModal();
            },
            [&](HWND hDlg) {
                faults.Disarm();
                std::vector<ListRow> rows = rowsOf();
                if (!c.bRemoved && !c.bStopsBeforeDebugger && !c.bAtSet)
                    rows[static_cast<size_t>(FindRow(rows, c.value))].commandLine = UnreadableMarker();
                EXPECT_EQ(ListRows(List(hDlg)), rows);
                const Values before = m_key.ValueMap();
                if (c.bAtSet)
                {
                    SelectByName(hDlg, "Alpha");
                    refuse();
                    EXPECT_EQ(PressSetTelling(hDlg), Messages{ Told(IDS_SET_ACTIVE_UNKNOWN, "", ERROR_ACCESS_DENIED) });
                    faults.Disarm();
                    EXPECT_EQ(m_key.ValueMap(), before);
                    return;
                }
                if (!c.bRemoved && !bDebugger)
                {
                    SelectByName(hDlg, c.value);
                    EXPECT_EQ(PressSetTelling(hDlg), Messages{ Told(IDS_SET_ROW_NOT_READ, c.value) });
                    EXPECT_EQ(m_key.ValueMap(), before);
                }
                SelectByName(hDlg, "Alpha");
                if (!c.bRemoved && bDebugger)
                {
                    // Nothing replaced: the list is read again, and the next Set saves it.
                    EXPECT_EQ(PressSetTelling(hDlg), toldAs(andStopped(Told(IDS_SET_DEBUGGER_NOT_LISTED))));
                    EXPECT_EQ(m_key.ValueMap(), before);
                    EXPECT_EQ(ListRows(List(hDlg)), rowsOf());
                    SelectByName(hDlg, "Alpha");
                }
                EXPECT_EQ(PressSetTelling(hDlg), toldAs(andStopped("")));
                Values after = before;
                after["Debugger"] = Sz(kAlpha);
                if (!(c.bRemoved && bDebugger))
                    after["Previous debugger"] = Sz(kWinedbg);
                EXPECT_EQ(m_key.ValueMap(), after);
            },
            &toldAtStart);
        const std::string told = c.bAtSet                        ? ""
                                 : std::string(c.value) == "Auto" ? Told(IDS_LIST_AUTO_UNREADABLE, "", ERROR_FILE_NOT_FOUND)
                                 : !c.bRemoved                    ? Told(IDS_LIST_VALUE_NOT_READ, c.value, ERROR_ACCESS_DENIED)
                                 : c.removedToo != NULL           ? Told(IDS_LIST_VALUE_GONE, c.removedToo)
                                                                  : "";
        EXPECT_EQ(toldAtStart, toldAs(c.bStopsBeforeDebugger ? Both(stopped, told) : told));
    }
}

TEST_F(ListingAndSetTest, TheListingsOwnLackOfMemoryIsToldAndNeverTakenForAChange)
{
    // Each allocation of a listing refused in turn, on an open dialog: a
    // value whose name or text the listing could not copy is a row with the
    // marker, told in the program's words; a "Debugger" so lost is not taken
    // at Set for one that another program changed.
    RegistryFaults faults;
    ASSERT_TRUE(faults.Installed());
    const DWORD dwUiThread = ::GetCurrentThreadId();
    const auto fill = [&] {
        m_key.RemoveAll();
        m_key.Set("Alpha", Sz(kAlpha));
        m_key.Set("Auto", Sz("1"));
        m_key.Set("Debugger", Sz(kWinedbg));
        m_key.Set("Previous debugger", Sz(kBeta));
    };
    fill();
    const Values filled = m_key.ValueMap();
    bool bDebuggerLost = false;
    bool bRowLost = false;
    CListedAgainDlg dlg;
    RunDialog(dlg, [&](HWND hDlg) {
        for (int nCall = 1; nCall < 200; ++nCall)
        {
            SCOPED_TRACE("allocation " + std::to_string(nCall) + " of the listing refused");
            const Messages told = CloseMessageBoxesDuring(dwUiThread, [&] {
                EXPECT_TRUE(OnWindowThread(hDlg, [&] {
                    faults.Arm(RegistryFaults::kMalloc, nCall, ERROR_NOT_ENOUGH_MEMORY);
                    dlg.ListAgain();
                    faults.Disarm();
                }));
            });
            if (!faults.Injected())
                return;
            const std::string text = told.empty() ? "" : told.front();
            ExpectNoWindowsWordsForMemory(text);
            // A row with the marker is one told as not read, and no other.
            const std::vector<ListRow> rows = ListRows(List(hDlg));
            bool bDebuggerNotRead = false;
            for (const ListRow& row : ExpectedRows(m_key))
            {
                const bool bTold = text.find(Told(IDS_LIST_VALUE_NOT_READ, row.name, kOutOfMemory)) != std::string::npos;
                const int nRow = FindRow(rows, row.name);
                EXPECT_TRUE(nRow >= 0 || !told.empty()) << row.name << " left out, and nothing said";
                if (nRow >= 0)
                {
                    EXPECT_EQ(rows[static_cast<size_t>(nRow)].commandLine, bTold ? UnreadableMarker() : row.commandLine)
                        << row.name;
                }
                bRowLost = bRowLost || (bTold && row.name != "Debugger");
                bDebuggerNotRead = bDebuggerNotRead || (bTold && row.name == "Debugger");
            }
            bDebuggerLost = bDebuggerLost || bDebuggerNotRead;
            // Set on the list as it stands, nothing refused: it does all it
            // is asked, unless the row or the active line was not read.
            const int nAlpha = FindRow(rows, "Alpha");
            ASSERT_GE(nAlpha, 0);
            SelectRow(List(hDlg), nAlpha);
            Messages expected;
            if (rows[static_cast<size_t>(nAlpha)].commandLine != kAlpha)
                expected = { Told(IDS_SET_ROW_NOT_READ, "Alpha") };
            else if (bDebuggerNotRead)
                expected = { Told(IDS_SET_DEBUGGER_NOT_LISTED) };
            EXPECT_EQ(PressSetTelling(hDlg), expected);
            if (expected.empty())
            {
                EXPECT_EQ(m_key.Get("Debugger"), Sz(kAlpha));
                EXPECT_EQ(m_key.Get("Previous debugger"), Sz(kWinedbg));
            }
            else
            {
                EXPECT_EQ(m_key.ValueMap(), filled);
            }
            fill();
            EXPECT_EQ(CloseMessageBoxesDuring(dwUiThread, [&] { EXPECT_TRUE(OnWindowThread(hDlg, [&] { dlg.ListAgain(); })); }),
                      Messages{});
        }
        ADD_FAILURE() << "the listing made 200 allocations and more";
    });
    EXPECT_TRUE(bRowLost) << "no allocation for a debugger's row was refused";
    EXPECT_TRUE(bDebuggerLost) << "no allocation for Debugger was refused";
}

TEST_F(ListingAndSetTest, ANameWithAZeroInsideIsItsOwnRowAndStandsForNoOtherValue)
{
    // A program that hides a value writes its name with a zero character
    // inside, through the native API: the Win32 functions stop at the zero,
    // so the value reads as the one named by the part before it, or as none.
    // It is a row of its own, its zero shown, with the marker; it never
    // counts as "Debugger", "Auto" or the hot key's value, and Set on it
    // says why it cannot be set. The key is as it would be without it.
    using namespace std::string_literals;
    const std::wstring hiddenDebugger = L"Debugger\0x"s;
    const std::wstring hiddenAuto = L"Auto\0x"s;
    const std::wstring hiddenHotKey = L"UserDebuggerHotKey\0x"s;
    const std::wstring leadingZero = L"\0Debugger"s;
    // Shown, longer than the list's 259 bytes; Wine enumerates in name
    // order, and the one of zeros comes first. The listing goes on past
    // them, however long they are.
    const std::wstring zeros(130, L'\0');
    const std::wstring longest = L"Hidden"s + L'\0' + std::wstring(16376, L'h');
    const std::wstring alpha = L"C:\\tools\\alpha.exe -p %ld -e %ld";
    const std::wstring beta = L"C:\\tools\\beta.exe -p %ld -e %ld";
    const std::wstring winedbg = L"winedbg --auto %ld %ld";
    const struct
    {
        const char* what;
        std::vector<std::pair<std::wstring, RegValue>> values;
        // The names listed, in order, and how the list shows each: a zero as
        // \0, cut to 256 bytes and "..." past the list's 259; the hidden
        // ones with the marker.
        std::vector<std::pair<std::wstring, std::string>> rows;
        bool bChecked;
        std::map<std::wstring, RegValue> changes; // by Set on the row selected, the box untouched
        const char* selected = "Alpha";
    } cases[] = {
        { "a hidden Debugger, and none", { { L"Alpha", Sz(kAlpha) }, { hiddenDebugger, WideSz(L"hidden.exe") } },
          { { L"Alpha", "Alpha" }, { hiddenDebugger, "Debugger\\0x" } }, false,
          { { L"Auto", WideSz(L"1") }, { L"Debugger", WideSz(alpha) } } },
        { "a hidden Debugger beside Debugger",
          { { L"Alpha", Sz(kAlpha) }, { L"Debugger", Sz(kWinedbg) }, { hiddenDebugger, WideSz(L"hidden.exe") },
            { leadingZero, WideSz(L"lead.exe") } },
          { { leadingZero, "\\0Debugger" }, { L"Alpha", "Alpha" }, { L"Debugger", "Debugger" },
            { hiddenDebugger, "Debugger\\0x" } },
          false,
          { { L"Auto", WideSz(L"1") }, { L"Debugger", WideSz(alpha) },
            { L"Previous debugger", WideSz(winedbg) } } },
        // A key without "Auto": the box clear, and stored by Set.
        { "a hidden Auto, and none", { { L"Alpha", Sz(kAlpha) }, { hiddenAuto, WideSz(L"0") } },
          { { L"Alpha", "Alpha" }, { hiddenAuto, "Auto\\0x" } }, false,
          { { L"Auto", WideSz(L"1") }, { L"Debugger", WideSz(alpha) } } },
        { "a hidden Auto beside Auto",
          { { L"Alpha", Sz(kAlpha) }, { L"Auto", Sz("0") }, { hiddenAuto, WideSz(L"1") }, { hiddenHotKey, Dword(1) } },
          { { L"Alpha", "Alpha" }, { hiddenAuto, "Auto\\0x" }, { hiddenHotKey, "UserDebuggerHotKey\\0x" } }, true,
          { { L"Debugger", WideSz(alpha) } } },
        { "130 zero characters, and the previous debugger restored",
          { { zeros, WideSz(L"zeros.exe") }, { L"Alpha", Sz(kAlpha) }, { L"Debugger", Sz(kWinedbg) },
            { L"Previous debugger", Sz(kBeta) } },
          { { zeros, Repeated("\\0", 128) + "..." }, { L"Alpha", "Alpha" }, { L"Debugger", "Debugger" },
            { L"Previous debugger", "Previous debugger" } },
          false,
          { { L"Auto", WideSz(L"1") }, { L"Debugger", WideSz(beta) }, { L"Previous debugger", WideSz(winedbg) } },
          "Previous debugger" },
        { "as long as Windows lets a name be, before Previous debugger",
          { { L"Alpha", Sz(kAlpha) }, { L"Debugger", Sz(kWinedbg) }, { longest, WideSz(L"long.exe") },
            { L"Previous debugger", Sz(kBeta) } },
          { { L"Alpha", "Alpha" }, { L"Debugger", "Debugger" }, { longest, "Hidden\\0" + std::string(248, 'h') + "..." },
            { L"Previous debugger", "Previous debugger" } },
          false,
          { { L"Auto", WideSz(L"1") }, { L"Debugger", WideSz(alpha) }, { L"Previous debugger", WideSz(winedbg) } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_key.RemoveAll();
        for (const auto& [name, value] : c.values)
        {
            if (name.find(L'\0') != std::wstring::npos)
                m_key.SetNative(name, value);
            else
                m_key.Set(std::string(name.begin(), name.end()), value);
        }
        const std::map<std::wstring, RegValue> before = m_key.StoredValueMap();
        ASSERT_EQ(before.size(), c.values.size()) << "a hidden name stands for another value";
        std::vector<ListRow> rows;
        for (const auto& [name, shown] : c.rows)
        {
            const auto it = std::find_if(c.values.begin(), c.values.end(), [&](const auto& v) { return v.first == name; });
            const bool bHidden = name.find(L'\0') != std::wstring::npos;
            rows.push_back({ shown, bHidden ? UnreadableMarker() : it->second.Text().c_str() });
        }
        Messages toldAtStart;
        Run(
            [&](HWND hDlg) {
                EXPECT_EQ(ListRows(List(hDlg)), rows);
                EXPECT_EQ(IsChecked(hDlg), c.bChecked);
                for (const auto& [name, shown] : c.rows)
                {
                    if (name.find(L'\0') == std::wstring::npos)
                        continue;
                    SelectByName(hDlg, shown);
                    EXPECT_EQ(PressSetTelling(hDlg), Messages{ Told(IDS_SET_NAME_WITH_ZERO, shown) });
                }
                SelectByName(hDlg, c.selected);
                PressSet(hDlg);
            },
            &toldAtStart);
        EXPECT_EQ(toldAtStart, Messages{});
        std::map<std::wstring, RegValue> expected = before;
        for (const auto& [name, value] : c.changes)
            expected[name] = value;
        EXPECT_EQ(m_key.StoredValueMap(), expected);
    }
}
}
