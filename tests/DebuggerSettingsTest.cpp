/*
 * Drives the debugger settings dialog with window messages and compares its rows, its check box
 * and the registry values it leaves with what a test expects. A test prepares m_key, then hands
 * Run a callback that works on the open dialog; a value set inside the callback therefore stands
 * for another program's change after the listing was read. ExpectedRows works out the listing from
 * the key itself, so a test need not repeat its rows by hand. Looped tests open several dialogs on
 * the same m_key and empty it before each case.
 */
#include "aedebug/AeDebugDlg.h"
#include "res/resource.h"
#include "support/DialogDriver.h"
#include "support/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mbctype.h>

namespace
{
using Values = std::map<std::string, RegValue>;

// Stored as they stand, with the %ld markers unformatted; Windows puts the process ID and an event
// handle there when it starts a debugger. The three texts differ so that a swap shows which one
// moved.
const char kWinedbg[] = "winedbg --auto %ld %ld";
const char kAlpha[] = "C:\\tools\\alpha.exe -p %ld -e %ld";
const char kBeta[] = "C:\\tools\\beta.exe -p %ld -e %ld";

HWND List(HWND hDlg)
{
    return ::GetDlgItem(hDlg, IDC_DEBUGGER_LIST);
}

bool IsChecked(HWND hDlg)
{
    return ::SendDlgItemMessageA(hDlg, IDC_ALLOW_SELECTION, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// BM_SETCHECK changes the box without sending BN_CLICKED, so the dialog gets no notice and has to
// read the box when Set is pressed.
void SetChecked(HWND hDlg, bool bChecked)
{
    ::SendDlgItemMessageA(hDlg, IDC_ALLOW_SELECTION, BM_SETCHECK, bChecked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Sends the command of a click on the IDOK button. SendMessage returns after the dialog has
// handled it, so the key can be checked at once.
void PressSet(HWND hDlg)
{
    ::SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(hDlg, IDOK)));
}

// Finds the first row with exactly this name, case included. The rows are read anew on each call,
// because an older index may be wrong once the list is refilled.
int RowOf(HWND hDlg, const std::string& name)
{
    const std::vector<ListRow> rows = ListRows(List(hDlg));
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].name == name)
            return static_cast<int>(i);
    // FAIL() needs a void function, so the miss is recorded without stopping and -1 goes back to
    // the caller.
    ADD_FAILURE() << "no row named " << name;
    return -1;
}

void SelectByName(HWND hDlg, const std::string& name)
{
    const int nRow = RowOf(hDlg, name);
    if (nRow >= 0)
        SelectRow(List(hDlg), nRow);
}

// The rows the listing must show for what the key holds: every named value
// but "Auto" and "UserDebuggerHotKey", in the registry's order.
std::vector<ListRow> ExpectedRows(const TestKey& key, const std::map<std::string, std::string>& shown = {})
{
    std::vector<ListRow> rows;
    // Values() gives the registry's order, which the rows must match; ValueMap() yields a
    // std::map, sorted by name, and could not show a row out of place.
    for (const auto& [name, value] : key.Values())
    {
        // The default value has an empty name. The two others are left out in any case, so "auto"
        // and "USERDEBUGGERHOTKEY" give no row either.
        if (name.empty() || _stricmp(name.c_str(), "Auto") == 0 || _stricmp(name.c_str(), "UserDebuggerHotKey") == 0)
            continue;
        // Without an entry in shown, the data is read as text up to its first zero byte. Data
        // stored without one, such as Raw(REG_SZ, "short"), or data that is no text therefore
        // needs an entry.
        const auto it = shown.find(name);
        rows.push_back({ name, it != shown.end() ? it->second
                                                 : std::string(reinterpret_cast<const char*>(value.data.data())) });
    }
    return rows;
}

std::string UnreadableMarker()
{
    CString str;
    str.LoadString(IDS_UNREADABLE_VALUE);
    return static_cast<LPCSTR>(str);
}

class DebuggerSettingsTest : public ::testing::Test
{
protected:
    // Each call opens a new dialog object, so nothing that an earlier dialog remembered, such as
    // the active command line, reaches the next case.
    INT_PTR Run(const std::function<void(HWND)>& steps)
    {
        CAeDebugDlg dlg;
        return RunDialog(dlg, steps);
    }

    AeDebugKey m_key;
};

// Set exchanges two values: "Debugger" holds alpha and "Previous debugger" beta, the first press
// makes them beta and alpha, and the second puts them back.
TEST_F(DebuggerSettingsTest, TypicalUseSwapsInThePreviousDebugger)
{
    m_key.Set("Auto", Sz("0"));
    m_key.Set("Debugger", Sz(kAlpha));
    m_key.Set("Previous debugger", Sz(kBeta));
    m_key.Set("Zed", Sz(kWinedbg));
    m_key.Set("UserDebuggerHotKey", Dword(0));

    Run([&](HWND hDlg) {
        EXPECT_EQ(ListRows(List(hDlg)), ExpectedRows(m_key));
        // Five values less "Auto" and the hot key leave three rows. The fixed count would show an
        // error that ExpectedRows and the dialog had in common.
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

TEST_F(DebuggerSettingsTest, ListingShowsNamedValuesAndTheCheckBoxFollowsAuto)
{
    // The box is expected checked just for the text "0", as REG_SZ or REG_EXPAND_SZ, with or
    // without its zero byte. "0\0" is built with its length 2, since std::string would otherwise
    // stop at the first zero and hold one byte.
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
        // What one case leaves would spoil the next: "Auto" as "0" from the second case would
        // check the box in the third, which has no "Auto".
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

TEST_F(DebuggerSettingsTest, SetWritesAutoAndChangesDebuggerOnlyForANewCommandLine)
{
    const struct
    {
        const char* what;
        const char* selected; // NULL: no row selected
        bool bCheck;
        Values expected;
        // Whether the list is expected to be filled anew, which shows in the selection: gone after
        // a rebuild, kept otherwise.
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
            // -1 stands for no row and later for an expected empty selection; RowOf is used
            // instead of SelectByName because the index is needed again after Set.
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
                EXPECT_EQ(ListRows(List(hDlg))[RowOf(hDlg, "Alpha")].commandLine, kAlpha);
                EXPECT_EQ(ListRows(List(hDlg))[RowOf(hDlg, "Previous debugger")].commandLine, kWinedbg);
            }
            else
            {
                EXPECT_EQ(SelectedRows(List(hDlg)), nSelected < 0 ? std::vector<int>{} : std::vector<int>{ nSelected });
            }
            EXPECT_EQ(IsChecked(hDlg), c.bCheck);
        });
    }
}

// The rebuilt list has no selection, so the second press must change "Auto" alone: from "1",
// written for the clear box, to "0".
TEST_F(DebuggerSettingsTest, SecondSetAfterARebuildWritesAutoOnly)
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

TEST_F(DebuggerSettingsTest, WithoutDebuggerTheEmptyCommandLineBecomesPrevious)
{
    m_key.Set("Alpha", Sz(kAlpha));
    Run([&](HWND hDlg) {
        EXPECT_FALSE(IsChecked(hDlg));
        SelectByName(hDlg, "Alpha");
        PressSet(hDlg);
        // "Auto" did not exist, and the clear box gives "1". "Previous debugger" is expected as an
        // empty text, not as a missing value.
        EXPECT_EQ(m_key.ValueMap(), (Values{ { "Auto", Sz("1") },
                                            { "Alpha", Sz(kAlpha) },
                                            { "Debugger", Sz(kAlpha) },
                                            { "Previous debugger", Sz("") } }));
        EXPECT_EQ(ListRows(List(hDlg))[RowOf(hDlg, "Previous debugger")].commandLine, "");
    });
}

TEST_F(DebuggerSettingsTest, SetSavesTheRememberedCommandLineWhenAnotherProgramChangedTheKey)
{
    m_key.Set("Debugger", Sz(kWinedbg));
    m_key.Set("Alpha", Sz(kAlpha));
    Run([&](HWND hDlg) {
        // The listing has been read by now: the dialog knows winedbg and alpha, the key holds
        // other texts. Set is expected to work from the first pair.
        m_key.Set("Debugger", Sz("changed behind our back"));
        m_key.Set("Alpha", Sz("also changed"));
        SelectByName(hDlg, "Alpha");
        PressSet(hDlg);
        EXPECT_EQ(m_key.Get("Previous debugger"), Sz(kWinedbg));
        EXPECT_EQ(m_key.Get("Debugger"), Sz(kAlpha)) << "must write the command line shown";
    });
}

TEST_F(DebuggerSettingsTest, KeyThatCannotBeOpenedShowsNothingAndSetWritesNothing)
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
        // Undone within the loop, since the next case starts with RemoveAll and Set, which need a
        // key that exists and can be written.
        if (c.bDelete)
            m_key.Create();
        else
            m_key.AllowAll();
    }
}

TEST_F(DebuggerSettingsTest, NameTooLongForTheBufferEndsTheListing)
{
    // Wine enumerates in name order: "A..." before, "N..." the long one, "Z..." after.
    const std::string name259 = "A" + std::string(258, 'a');
    // The limit lies between the two names: 259 characters and a zero byte fill 260 places, 260
    // characters need 261.
    const std::string name260 = "N" + std::string(259, 'n');
    m_key.Set(name259, Sz(kAlpha));
    m_key.Set(name260, Sz(kBeta));
    m_key.Set("Zed", Sz(kWinedbg));
    m_key.Set("Auto", Sz("0"));
    ASSERT_EQ(m_key.Names(), (std::vector<std::string>{ name259, "Auto", name260, "Zed" }))
        << "the test assumes Wine's order of names";
    Run([&](HWND hDlg) {
        // "Zed" is short enough but must be absent: the listing ends at the long name and does not
        // skip it.
        EXPECT_EQ(ListRows(List(hDlg)), (std::vector<ListRow>{ { name259, kAlpha } }));
        // "Auto" is read all the same after the listing stops.
        EXPECT_TRUE(IsChecked(hDlg));
    });
}

TEST_F(DebuggerSettingsTest, ValuesThatAreNotWholeTextAreMarkedAndNeverWritten)
{
    const std::string marker = UnreadableMarker();
    // An empty marker would let a row with a blank command line pass for a marked one.
    ASSERT_FALSE(marker.empty());
    // Read in this order, each value would see the bytes the one before left
    // in a shared buffer.
    m_key.Set("a long", Sz(std::string(200, 'L')));
    m_key.Set("b without zero", Raw(REG_SZ, "short"));
    m_key.Set("c binary", Raw(REG_BINARY, "xyz"));
    // In memory the bytes are 61 62 63 00, which would read as the text "abc"; only the type tells
    // that this is a number.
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
            // Starts from before each time: a refused row must add "Auto" and nothing else,
            // however many were tried.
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

TEST_F(DebuggerSettingsTest, DebuggerThatCannotBeReadIsNeverOverwritten)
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
            EXPECT_EQ(ListRows(List(hDlg))[RowOf(hDlg, "Debugger")].commandLine, UnreadableMarker());
            SelectByName(hDlg, "Alpha");
            PressSet(hDlg);
        });
        // "Auto" is still written. "Previous debugger" must keep beta, because the active line
        // could not be saved there as it is.
        EXPECT_EQ(m_key.ValueMap(), (Values{ { "Auto", Sz("1") },
                                            { "Debugger", debugger },
                                            { "Previous debugger", Sz(kBeta) },
                                            { "Alpha", Sz(kAlpha) } }));
    }
}

TEST_F(DebuggerSettingsTest, TextTheCodePageCannotHoldIsMarkedAndNeverWritten)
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
        // "Other" is refused for its own text, "Alpha" for the active one, which could not be
        // saved: two separate checks.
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

TEST_F(DebuggerSettingsTest, CommandLinesCompareAsMultibyteTextWithoutCase)
{
    // In code page 932, 0x83 leads a double-byte character: 0x83 0x61 and
    // 0x83 0x41 are different characters, though their trail bytes look like
    // "a" and "A".
    struct MbcpGuard
    {
        // The code page belongs to the whole run-time, so the destructor puts it back for later
        // tests, also when an ASSERT leaves early.
        int nSaved = _getmbcp();
        ~MbcpGuard() { _setmbcp(nSaved); }
    } guard;
    ASSERT_EQ(_setmbcp(932), 0);

    // A comparison byte by byte that folds A to Z would take 0x61 and 0x41 for the same letter and
    // leave "Debugger" alone in the first case. In these literals a \x escape runs on over hex
    // digits, so the character after \x61 must not be one; here it is a dot or a space.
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
        // The value did not exist before, so its presence alone tells whether Set replaced the
        // debugger.
        EXPECT_EQ(m_key.Get("Previous debugger").has_value(), c.bWrites);
    }
}
}
