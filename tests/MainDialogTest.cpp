#include "aedebug/AeDebugDlg.h"
#include "app/AeDebugApp.h"
#include "res/resource.h"
#include "support/AeDebugDialog.h"
#include "support/DialogLayout.h"
#include "support/ImportHook.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <iostream>
#include <map>

namespace
{
// The command in force when a test starts. It differs from kAlpha, so "Debugger" alone shows
// whether Alpha was applied. The %ld markers are stored as plain text here.
const char kWinedbg[] = "winedbg --auto %ld %ld";
const char kAlpha[] = "C:\\tools\\alpha.exe -p %ld -e %ld";

HWND Item(HWND hDlg, int nId)
{
    return ::GetDlgItem(hDlg, nId);
}

// Asks for the focus of the thread that owns hDlg, because GetFocus only knows the windows of the
// calling thread's own message queue.
HWND FocusOf(HWND hDlg)
{
    GUITHREADINFO info = {};
    // GetGUIThreadInfo fails unless cbSize holds the structure's size; the zeroed info would then
    // give a null focus.
    info.cbSize = sizeof info;
    ::GetGUIThreadInfo(::GetWindowThreadProcessId(hDlg, NULL), &info);
    return info.hwndFocus;
}

// Moves the focus as the dialog manager does for Tab, on the dialog's thread.
void Focus(HWND hDlg, int nId)
{
    ::SendMessageA(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(hDlg, nId)), TRUE);
}

// A key as the keyboard delivers it: posted to the window with the focus,
// through the dialog's message loop.
void Key(HWND hTarget, WPARAM vk, bool bSys = false)
{
    // Bit 29 tells the receiver that Alt was down. The low 1 is the repeat count, and the 3u << 30
    // on the key-up marks a key that was down and is now released.
    const LPARAM lAlt = bSys ? (1 << 29) : 0;
    ::PostMessageA(hTarget, bSys ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, 1 | lAlt);
    ::PostMessageA(hTarget, bSys ? WM_SYSKEYUP : WM_KEYUP, vk, 1 | lAlt | (3u << 30));
}

// Waits until the dialog's thread has handled what was posted to it.
void Settle(HWND hDlg)
{
    // A timeout is recorded as a failure but does not stop the caller, so the rest of the test
    // body still runs.
    EXPECT_TRUE(WaitUntilHandled(hDlg)) << "the dialog did not take what was posted to it";
}

class MainDialogTest : public AeDebugDialogTest
{
protected:
    // Stores one setting, the current debugger and one alternative. The Enter test also calls this
    // directly after RemoveAll to get back to the same start for each case.
    void SetUp() override
    {
        m_key.Set("Auto", Sz("1"));
        m_key.Set("Debugger", Sz(kWinedbg));
        m_key.Set("Alpha", Sz(kAlpha));
    }
};

TEST_F(MainDialogTest, WindowMatchesItsTemplate)
{
    Run([&](HWND hDlg) {
        EXPECT_EQ(WindowText(hDlg), kMainDialog.caption);
        // The dialog manager adds DS_3DLOOK and the window manager WS_CLIPSIBLINGS
        // to every top-level dialog.
        const LONG_PTR style = ::GetWindowLongPtrA(hDlg, GWL_STYLE);
        EXPECT_EQ(style & ~static_cast<LONG_PTR>(WS_CLIPSIBLINGS | DS_3DLOOK), static_cast<LONG_PTR>(kMainDialog.style))
            << std::hex << style;
        EXPECT_TRUE(::GetWindowLongPtrA(hDlg, GWL_EXSTYLE) & kMainDialog.exStyle);
        EXPECT_EQ(::GetMenu(hDlg), static_cast<HMENU>(NULL));

        std::vector<const DialogControl*> staticControls;
        for (const DialogControl& c : kMainDialog)
        {
            if (c.id == -1)
            {
                staticControls.push_back(&c);
                continue;
            }
            SCOPED_TRACE(c.id);
            const HWND hCtl = Item(hDlg, c.id);
            ASSERT_NE(hCtl, static_cast<HWND>(NULL));
            char szClass[64] = {};
            ::GetClassNameA(hCtl, szClass, sizeof szClass);
            EXPECT_STRCASEEQ(szClass, c.windowClass);
            LONG_PTR expectedStyle = c.style;
            if (c.id == IDC_DEBUGGER_LIST)
            {
                // The themed list view trades the WS_BORDER of its template
                // for a client edge of its own; its text is not compared. The
                // template itself is checked byte for byte elsewhere.
                expectedStyle &= ~WS_BORDER;
                // It gives itself a scroll bar, as on Windows, exactly when
                // what it holds does not fit: at Windows' dialog units the two
                // columns are wider than the list, at Wine 8's they fit.
                RECT rcClient;
                ::GetClientRect(hCtl, &rcClient);
                const LRESULT cxColumns = ::SendMessageA(hCtl, LVM_GETCOLUMNWIDTH, 0, 0) +
                                          ::SendMessageA(hCtl, LVM_GETCOLUMNWIDTH, 1, 0);
                if (cxColumns > rcClient.right)
                    expectedStyle |= WS_HSCROLL;
                if (::SendMessageA(hCtl, LVM_GETITEMCOUNT, 0, 0) > ::SendMessageA(hCtl, LVM_GETCOUNTPERPAGE, 0, 0))
                    expectedStyle |= WS_VSCROLL;
                std::cout << "the list: " << rcClient.right << " pixels wide inside, its columns " << cxColumns << "\n";
            }
            else
            {
                EXPECT_EQ(WindowText(hCtl), c.text);
            }
            EXPECT_EQ(::GetWindowLongPtrA(hCtl, GWL_STYLE), expectedStyle) << std::hex << ::GetWindowLongPtrA(hCtl, GWL_STYLE);

            // Position and size convert separately, as the dialog manager does.
            RECT rcExpected = { c.rect.x, c.rect.y, c.rect.cx, c.rect.cy };
            ::MapDialogRect(hDlg, &rcExpected);
            RECT rc;
            ::GetWindowRect(hCtl, &rc);
            ::MapWindowPoints(NULL, hDlg, reinterpret_cast<POINT*>(&rc), 2);
            EXPECT_EQ(rc.left, rcExpected.left);
            EXPECT_EQ(rc.top, rcExpected.top);
            EXPECT_EQ(rc.right - rc.left, rcExpected.right);
            EXPECT_EQ(rc.bottom - rc.top, rcExpected.bottom);
        }

        // The three statics: label, credit text and icon, in the template's order.
        std::vector<HWND> statics;
        for (HWND h = ::GetWindow(hDlg, GW_CHILD); h != NULL; h = ::GetWindow(h, GW_HWNDNEXT))
            if (::GetDlgCtrlID(h) == 0xFFFF || ::GetDlgCtrlID(h) == -1)
                statics.push_back(h);
        ASSERT_EQ(statics.size(), staticControls.size());
        for (size_t i = 0; i < statics.size(); ++i)
        {
            const DialogControl& c = *staticControls[i];
            SCOPED_TRACE(c.name);
            if (c.icon != 0)
            {
                EXPECT_NE(::SendMessageA(statics[i], STM_GETICON, 0, 0), 0) << "the icon control shows no icon";
            }
            else if (c.text == NULL)
            {
                const std::string credit = WindowText(statics[i]);
                EXPECT_EQ(std::count(credit.begin(), credit.end(), '\n'), 1) << credit;
            }
            else
            {
                EXPECT_EQ(WindowText(statics[i]), c.text);
            }
            EXPECT_EQ(::GetWindowLongPtrA(statics[i], GWL_STYLE), static_cast<LONG_PTR>(c.style));
        }
    });
}

TEST_F(MainDialogTest, OpensCentredWithRowsListedAndFocusOnSet)
{
    // Replaces the "1" from SetUp: with "0" the box is expected to open checked.
    m_key.Set("Auto", Sz("0"));
    Run([&](HWND hDlg) {
        // Three values are stored but two rows are expected, so not every value in the key becomes
        // a row.
        EXPECT_EQ(ListRows(Item(hDlg, IDC_DEBUGGER_LIST)).size(), 2u);
        EXPECT_EQ(::SendMessageA(Item(hDlg, IDC_ALLOW_SELECTION), BM_GETCHECK, 0, 0), BST_CHECKED);
        EXPECT_TRUE(SelectedRows(Item(hDlg, IDC_DEBUGGER_LIST)).empty());
        EXPECT_EQ(FocusOf(hDlg), Item(hDlg, IDOK));

        RECT rcWork;
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &rcWork, 0);
        RECT rc;
        ::GetWindowRect(hDlg, &rc);
        // Each halving truncates on its own, and the expected position depends on that. With a
        // work area from 0 to 1024 and a window 301 wide, left is 512 - 150 = 362, whereas (1024 -
        // 301) / 2 would give 361.
        EXPECT_EQ(rc.left, (rcWork.left + rcWork.right) / 2 - (rc.right - rc.left) / 2);
        EXPECT_EQ(rc.top, (rcWork.top + rcWork.bottom) / 2 - (rc.bottom - rc.top) / 2);

        // The program's icon, for the caption, the taskbar and dragging.
        const LRESULT hIcon = reinterpret_cast<LRESULT>(::LoadIconA(::GetModuleHandleA(NULL), MAKEINTRESOURCEA(IDR_MAINFRAME)));
        // LoadIconA returns a shared handle, so loading the same resource again yields the same
        // value and handles can be compared. Ruling out zero keeps the comparisons below from
        // passing on two missing icons.
        EXPECT_NE(hIcon, 0);
        EXPECT_EQ(::SendMessageA(hDlg, WM_GETICON, ICON_BIG, 0), hIcon);
        EXPECT_EQ(::SendMessageA(hDlg, WM_GETICON, ICON_SMALL, 0), hIcon);
        EXPECT_EQ(::SendMessageA(hDlg, WM_QUERYDRAGICON, 0, 0), hIcon);
    });
}

TEST_F(MainDialogTest, ListHasTwoFixedColumnsAndFullRowSelection)
{
    Run([&](HWND hDlg) {
        const HWND hList = Item(hDlg, IDC_DEBUGGER_LIST);
        const HWND hHeader = reinterpret_cast<HWND>(::SendMessageA(hList, LVM_GETHEADER, 0, 0));
        EXPECT_EQ(::SendMessageA(hHeader, HDM_GETITEMCOUNT, 0, 0), 2);
        const struct
        {
            const char* title;
            int cx;
        } columns[] = { { "Debugger", 140 }, { "Command Line", 300 } };
        for (int i = 0; i < 2; ++i)
        {
            char szTitle[64] = {};
            LVCOLUMNA column = {};
            column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
            column.pszText = szTitle;
            column.cchTextMax = sizeof szTitle;
            ASSERT_TRUE(::SendMessageA(hList, LVM_GETCOLUMNA, i, reinterpret_cast<LPARAM>(&column)));
            EXPECT_STREQ(szTitle, columns[i].title);
            EXPECT_EQ(column.cx, columns[i].cx);
            // Only the alignment bits are compared, since fmt can carry other flags as well.
            EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_LEFT);
        }
        // An exact match, so any further extended style, such as grid lines, fails the test too.
        EXPECT_EQ(::SendMessageA(hList, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), LVS_EX_FULLROWSELECT);
    });
}

TEST_F(MainDialogTest, TabVisitsSetQuitCheckBoxListInTurn)
{
    Run([&](HWND hDlg) {
        // The first entry is where the focus starts, and IDOK is repeated at the end so that the
        // fourth Tab checks the wrap-around.
        const int order[] = { IDOK, IDCANCEL, IDC_ALLOW_SELECTION, IDC_DEBUGGER_LIST, IDOK };
        ASSERT_EQ(FocusOf(hDlg), Item(hDlg, IDOK));
        for (size_t i = 1; i < sizeof order / sizeof order[0]; ++i)
        {
            // Each Tab goes to whatever has the focus at that moment, so the loop must see one
            // move finish before it sends the next.
            Key(FocusOf(hDlg), VK_TAB);
            EXPECT_TRUE(WaitFor([&] { return FocusOf(hDlg) == Item(hDlg, order[i]); }, 3000))
                << "after Tab " << i << " the focus is on " << ::GetDlgCtrlID(FocusOf(hDlg));
        }
    });
}

TEST_F(MainDialogTest, EnterAppliesTheSelectionUnlessQuitHasTheFocus)
{
    const struct
    {
        int nFocus;
        bool bApplies;
    } cases[] = { { IDC_DEBUGGER_LIST, true }, { IDC_ALLOW_SELECTION, true }, { IDOK, true }, { IDCANCEL, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.nFocus);
        // An earlier case may have made Alpha the debugger, which would let the next case pass
        // without doing anything, so every case starts from fresh values.
        m_key.RemoveAll();
        SetUp();
        const auto before = m_key.ValueMap();
        const INT_PTR nResult = Run([&](HWND hDlg) {
            const HWND hList = Item(hDlg, IDC_DEBUGGER_LIST);
            SelectRow(hList, 0); // "Alpha": Wine lists names in order
            ASSERT_EQ(ListRows(hList)[0].name, "Alpha");
            Focus(hDlg, c.nFocus);
            Key(FocusOf(hDlg), VK_RETURN);
            if (c.bApplies)
            {
                // Enter is only posted, so the key is polled until Alpha's command appears.
                EXPECT_TRUE(WaitFor([&] { return m_key.Get("Debugger") == Sz(kAlpha); }, 3000));
                // The value can be visible before the dialog has finished handling Enter. Waiting
                // here gives a wrong close the time to show up in the next check.
                Settle(hDlg);
                EXPECT_TRUE(::IsWindowVisible(hDlg)) << "the dialog must stay open";
            }
            else
            {
                EXPECT_TRUE(WaitFor([&] { return !::IsWindow(hDlg); }, 3000)) << "the dialog did not end";
            }
        });
        // In the applying cases the dialog is still open when the body returns, so its result says
        // nothing about Enter and is not checked.
        if (!c.bApplies)
        {
            EXPECT_EQ(nResult, IDCANCEL);
            EXPECT_EQ(m_key.ValueMap(), before);
        }
    }
}

TEST_F(MainDialogTest, EveryWayOutCancelsAndWritesNothing)
{
    const struct
    {
        const char* what;
        // Starts one way of leaving the dialog. The input is posted rather than sent, so the call
        // returns before the dialog has ended and the body waits for that itself.
        std::function<void(HWND)> close;
    } cases[] = {
        { "Esc", [](HWND hDlg) { Key(FocusOf(hDlg), VK_ESCAPE); } },
        { "Esc in the list", [](HWND hDlg) {
             Focus(hDlg, IDC_DEBUGGER_LIST);
             Key(FocusOf(hDlg), VK_ESCAPE);
         } },
        { "close box", [](HWND hDlg) { ::PostMessageA(hDlg, WM_SYSCOMMAND, SC_CLOSE, 0); } },
        { "Alt+F4", [](HWND hDlg) { Key(FocusOf(hDlg), VK_F4, true); } },
        { "Quit", [](HWND hDlg) { ::PostMessageA(Item(hDlg, IDCANCEL), BM_CLICK, 0, 0); } },
        { "Alt+Q", [](HWND hDlg) { Key(FocusOf(hDlg), 'Q', true); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto before = m_key.ValueMap();
        const INT_PTR nResult = Run([&](HWND hDlg) {
            ::SendMessageA(Item(hDlg, IDC_ALLOW_SELECTION), BM_CLICK, 0, 0);
            // With the box toggled and a row selected there are pending changes, so an exit that
            // saved them would show up as a difference in the key.
            SelectRow(Item(hDlg, IDC_DEBUGGER_LIST), 0);
            c.close(hDlg);
            EXPECT_TRUE(WaitFor([&] { return !::IsWindow(hDlg); }, 3000)) << "the dialog did not end";
        });
        EXPECT_EQ(nResult, IDCANCEL);
        EXPECT_EQ(m_key.ValueMap(), before);
    }
}

TEST_F(MainDialogTest, ClicksOnRowsAndHeaderOnlySelect)
{
    const auto before = m_key.ValueMap();
    Run([&](HWND hDlg) {
        const HWND hList = Item(hDlg, IDC_DEBUGGER_LIST);
        const std::vector<ListRow> rows = ListRows(hList);
        ASSERT_EQ(rows.size(), 2u);
        // Wine lists names in order: row 0 is Alpha, whose Set would change
        // the debugger, with the box changed it would change "Auto" too.
        ASSERT_EQ(rows[0].name, "Alpha");
        ::SendMessageA(Item(hDlg, IDC_ALLOW_SELECTION), BM_CLICK, 0, 0);

        RECT rcItem = {};
        // LVM_GETITEMRECT reads left as the part of the row wanted, then overwrites the whole
        // rectangle with the answer. The x of 200 used below lies beyond the first column, which
        // is 140 wide, and so within the second.
        rcItem.left = LVIR_BOUNDS;
        ::SendMessageA(hList, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&rcItem));
        // Far right, in the command-line column: full-row selection takes the row.
        const LPARAM at = MAKELPARAM(200, (rcItem.top + rcItem.bottom) / 2);
        ::PostMessageA(hList, WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::PostMessageA(hList, WM_LBUTTONUP, 0, at);
        ::PostMessageA(hList, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        ::PostMessageA(hList, WM_LBUTTONUP, 0, at);
        // The four messages above form a complete double-click, so once they are handled a click
        // or double-click handler has had its chance to act.
        Settle(hDlg);
        EXPECT_EQ(SelectedRows(hList), std::vector<int>{ 0 });

        const HWND hHeader = reinterpret_cast<HWND>(::SendMessageA(hList, LVM_GETHEADER, 0, 0));
        RECT rcHeader = {};
        ::SendMessageA(hHeader, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&rcHeader));
        // The rectangle is already in the header's client coordinates, as the mouse messages need,
        // so its centre can be used without mapping.
        const LPARAM atHeader = MAKELPARAM((rcHeader.left + rcHeader.right) / 2, (rcHeader.top + rcHeader.bottom) / 2);
        ::PostMessageA(hHeader, WM_LBUTTONDOWN, MK_LBUTTON, atHeader);
        ::PostMessageA(hHeader, WM_LBUTTONUP, 0, atHeader);
        Settle(hDlg);

        // Compared with the rows read before any click, so a header click that sorted or changed
        // them is noticed.
        EXPECT_EQ(ListRows(hList), rows) << "the rows were re-ordered";
        EXPECT_EQ(SelectedRows(hList), std::vector<int>{ 0 });
        EXPECT_TRUE(::IsWindowVisible(hDlg));
    });
    EXPECT_EQ(m_key.ValueMap(), before);
}

// Watches the minimised dialog's painting: the client size it is told, and
// where it draws the icon.
struct PaintSpy
{
    // The members are static because the replacements are called as plain functions, with no
    // object passed to them. Only this window gets the made-up client size; other windows keep
    // their real one.
    static HWND s_hDlg;
    static SIZE s_clientSize;
    static std::vector<POINT> s_drawn;
    static HICON s_hIconDrawn;
    // These point at hooks that are local to the test, so they are valid only while it runs.
    static ImportHook* s_pGetClientRect;
    static ImportHook* s_pDrawIcon;

    static BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect)
    {
        // The original is called first and its result returned, so only the rectangle differs from
        // what the system reported.
        const BOOL bResult =
            reinterpret_cast<BOOL(WINAPI*)(HWND, LPRECT)>(s_pGetClientRect->Original())(hWnd, lpRect);
        if (hWnd == s_hDlg)
            *lpRect = RECT{ 0, 0, s_clientSize.cx, s_clientSize.cy };
        return bResult;
    }
    static BOOL WINAPI DrawIcon(HDC hDC, int x, int y, HICON hIcon)
    {
        // Records the call and then passes it on, so the icon is still drawn. The length of
        // s_drawn is the number of calls since it was last cleared.
        s_drawn.push_back(POINT{ x, y });
        s_hIconDrawn = hIcon;
        return reinterpret_cast<BOOL(WINAPI*)(HDC, int, int, HICON)>(s_pDrawIcon->Original())(hDC, x, y, hIcon);
    }
};
HWND PaintSpy::s_hDlg = NULL;
SIZE PaintSpy::s_clientSize = {};
std::vector<POINT> PaintSpy::s_drawn;
HICON PaintSpy::s_hIconDrawn = NULL;
ImportHook* PaintSpy::s_pGetClientRect = NULL;
ImportHook* PaintSpy::s_pDrawIcon = NULL;

TEST_F(MainDialogTest, MinimisedDialogPaintsItsIconCentredTruncatingTowardZero)
{
    ImportHook getClientRect("user32.dll", "GetClientRect", reinterpret_cast<void*>(&PaintSpy::GetClientRect));
    ImportHook drawIcon("user32.dll", "DrawIcon", reinterpret_cast<void*>(&PaintSpy::DrawIcon));
    ASSERT_TRUE(getClientRect.Installed() && drawIcon.Installed());
    // Both pointers must be set before the dialog opens, because the replacements reach the
    // original functions through them.
    PaintSpy::s_pGetClientRect = &getClientRect;
    PaintSpy::s_pDrawIcon = &drawIcon;

    const int cx = ::GetSystemMetrics(SM_CXICON);
    const int cy = ::GetSystemMetrics(SM_CYICON);
    Run([&](HWND hDlg) {
        PaintSpy::s_hDlg = hDlg;
        PaintSpy::s_drawn.clear();
        PaintSpy::s_clientSize = SIZE{ 300, 200 };
        ::SendMessageA(hDlg, WM_PAINT, 0, 0);
        EXPECT_TRUE(PaintSpy::s_drawn.empty()) << "drew the icon while not minimised";

        ::ShowWindow(hDlg, SW_MINIMIZE);
        ASSERT_TRUE(WaitFor([&] { return ::IsIconic(hDlg) != FALSE; }, 3000));
        // Each expected coordinate is (client - icon + 1) / 2 in integer arithmetic. In the last
        // case that is (6 + 1) / 2 = 3 across and (-1 + 1) / 2 = 0 down.
        const struct
        {
            SIZE client;
            POINT expected;
        } cases[] = {
            // Five wider than the icon: (5 + 1) / 2 = 3.
            { { cx + 5, cy + 5 }, { 3, 3 } },
            // Twelve narrower: (-12 + 1) / 2 is -5 truncated toward zero, not -6.
            { { cx - 12, cy - 12 }, { -5, -5 } },
            { { cx, cy }, { 0, 0 } },
            { { cx + 6, cy - 1 }, { 3, 0 } },
        };
        for (const auto& c : cases)
        {
            // Cleared for each case, so that a size of one proves a single DrawIcon call for that
            // WM_PAINT.
            PaintSpy::s_drawn.clear();
            PaintSpy::s_clientSize = c.client;
            ::SendMessageA(hDlg, WM_PAINT, 0, 0);
            ASSERT_EQ(PaintSpy::s_drawn.size(), 1u);
            EXPECT_EQ(PaintSpy::s_drawn[0].x, c.expected.x) << "client width " << c.client.cx;
            EXPECT_EQ(PaintSpy::s_drawn[0].y, c.expected.y) << "client height " << c.client.cy;
        }
        EXPECT_EQ(reinterpret_cast<LRESULT>(PaintSpy::s_hIconDrawn), ::SendMessageA(hDlg, WM_QUERYDRAGICON, 0, 0));
        EXPECT_NE(PaintSpy::s_hIconDrawn, static_cast<HICON>(NULL));
        ::ShowWindow(hDlg, SW_RESTORE);
        // Ends the size substitution before the dialog is torn down.
        PaintSpy::s_hDlg = NULL;
    });
}

TEST_F(MainDialogTest, F1FromAnyControlShowsTheDialogsHelp)
{
    const std::string help = ProgramText(IDS_HELP_MAIN);
    CWinApp* pApp = AfxGetApp();
    ASSERT_NE(pApp, static_cast<CWinApp*>(NULL));

    CAeDebugDlg dlg;
    EXPECT_EQ(dlg.GetHelpContext(), 0x20066u);
    pApp->m_pMainWnd = &dlg;
    const DWORD dwUiThread = ::GetCurrentThreadId();
    RunDialog(dlg, [&](HWND hDlg) {
        for (int nId : { IDOK, IDCANCEL, IDC_ALLOW_SELECTION, IDC_DEBUGGER_LIST })
        {
            SCOPED_TRACE(nId);
            Focus(hDlg, nId);
            Key(FocusOf(hDlg), VK_F1);
            HWND hBox = NULL;
            ASSERT_TRUE(WaitFor([&] { return (hBox = FindMessageBox(dwUiThread)) != NULL; }, 5000))
                << "no help was shown";
            EXPECT_EQ(MessageBoxText(hBox), help);
            EXPECT_EQ(WindowText(hBox), static_cast<LPCSTR>(pApp->m_strAppName));
            EXPECT_EQ(::GetWindow(hBox, GW_OWNER), hDlg);
            ::PostMessageA(hBox, WM_COMMAND, IDOK, 0);
            EXPECT_TRUE(WaitFor([&] { return !::IsWindow(hBox); }, 3000));
            EXPECT_TRUE(::IsWindowVisible(hDlg));
        }
    });
    pApp->m_pMainWnd = NULL;
}

TEST_F(MainDialogTest, ApplicationRunsTheDialogAsItsMainWindowAndLetsGo)
{
    CWinApp* pApp = AfxGetApp();
    ASSERT_NE(pApp, static_cast<CWinApp*>(NULL));
    // Named from the executable's file name, since it was constructed without one.
    EXPECT_EQ(std::string(pApp->m_strAppName), "dialog_tests");

    // Starts as TRUE, so the FALSE expected below can only have come from InitInstance.
    BOOL bResult = TRUE;
    RunModal(
        [&] {
            // InitInstance shows the dialog and returns once it has closed. Its result is kept in
            // bResult, and the 0 returned here is just a placeholder.
            bResult = pApp->InitInstance();
            return 0;
        },
        [&](HWND hDlg) {
            ASSERT_NE(pApp->m_pMainWnd, static_cast<CWnd*>(NULL));
            EXPECT_EQ(pApp->m_pMainWnd->m_hWnd, hDlg);
            // The main dialog's own help context.
            EXPECT_EQ(pApp->m_pMainWnd->GetHelpContext(), 0x20066u);
        });
    // In MFC, FALSE from InitInstance makes the program exit instead of entering the main message
    // loop, which fits an application whose only window has already closed.
    EXPECT_FALSE(bResult);
    EXPECT_EQ(pApp->m_pMainWnd, static_cast<CWnd*>(NULL));
}

TEST_F(MainDialogTest, WithoutItsTemplateTheApplicationEndsAtOnce)
{
    CWinApp* pApp = AfxGetApp();
    // A module with no dialog template 102 as the resource module.
    const HMODULE hNoTemplate = ::LoadLibraryExA("advapi32.dll", NULL, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(hNoTemplate, static_cast<HMODULE>(NULL));
    AfxWinInit(hNoTemplate, NULL, ::GetCommandLineA(), SW_SHOWNORMAL);

    INT_PTR nModal = 0;
    {
        CAeDebugDlg dlg;
        nModal = dlg.DoModal();
    }
    const DWORD dwStart = ::GetTickCount();
    const BOOL bResult = pApp->InitInstance();
    const DWORD dwTook = ::GetTickCount() - dwStart;

    AfxWinInit(::GetModuleHandleA(NULL), NULL, ::GetCommandLineA(), SW_SHOWNORMAL);
    ::FreeLibrary(hNoTemplate);
    EXPECT_EQ(nModal, -1);
    EXPECT_FALSE(bResult);
    EXPECT_EQ(pApp->m_pMainWnd, static_cast<CWnd*>(NULL));
    EXPECT_LT(dwTook, Scaled(2000));
    EXPECT_EQ(FindThreadDialog(::GetCurrentThreadId()), static_cast<HWND>(NULL));
}
}
