/*
 * Exercises the framework's dialog, control, window and string wrappers against real Win32 windows
 * and string resources. The dialog tests share one dialog class that makes its data exchange
 * callable from outside and counts its runs. They hand RunDialog a callback that works on the open
 * dialog; by the time RunDialog returns, the window is gone, so what must outlive it is kept in
 * locals outside the callback. Expected results are mostly read back through plain Win32 calls, so
 * a wrapper is not checked only against itself.
 */
#include "framework/Afx.h"
#include "res/resource.h"
#include "support/DialogDriver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// A dialog on the program's own template that exposes its exchanged members.
class CExchangeDlg : public CDialog
{
public:
    explicit CExchangeDlg(CWnd* pParent = NULL) : CDialog(IDD_MAIN, pParent) {}

    BOOL m_nCheck = 0;
    CListCtrl m_list;
    // Counts exchanges in both directions, the one made during initialisation included.
    int m_nExchanges = 0;

    using CDialog::UpdateData;

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        // One body serves both ways: UpdateData(FALSE) carries the members to the controls,
        // UpdateData(TRUE) the controls to the members.
        ++m_nExchanges;
        DDX_Control(pDX, IDC_DEBUGGER_LIST, m_list);
        DDX_Check(pDX, IDC_ALLOW_SELECTION, m_nCheck);
    }
};

TEST(DataExchangeTest, CheckBoxTakesZeroToTwoAndReplacesAnythingElseByZero)
{
    const struct
    {
        BOOL nMember;
        BOOL nMemberAfter;
        LRESULT nShown;
    } cases[] = {
        { 0, 0, BST_UNCHECKED }, { 1, 1, BST_CHECKED },  { 2, 2, BST_INDETERMINATE },
        { 3, 0, BST_UNCHECKED }, { -1, 0, BST_UNCHECKED }, { 0x7FFFFFFF, 0, BST_UNCHECKED },
    };
    CExchangeDlg dlg;
    RunDialog(dlg, [&](HWND hDlg) {
        const HWND hCheck = ::GetDlgItem(hDlg, IDC_ALLOW_SELECTION);
        // An auto check box shows the third state only when it is a 3-state one.
        ::SendMessageA(hCheck, BM_SETSTYLE, BS_AUTO3STATE, FALSE);
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.nMember);
            ::SendMessageA(hCheck, BM_SETCHECK, BST_CHECKED, 0);
            // The box was just checked, so a clear box afterwards is the exchange's doing. For 3,
            // the member itself becomes 0 and the box shows unchecked.
            dlg.m_nCheck = c.nMember;
            dlg.UpdateData(FALSE);
            EXPECT_EQ(dlg.m_nCheck, c.nMemberAfter);
            EXPECT_EQ(::SendMessageA(hCheck, BM_GETCHECK, 0, 0), c.nShown);

            // 42 is no state of a check box, so it can't pass for a value read back: with the box
            // at the third state, 42 must turn into 2.
            dlg.m_nCheck = 42;
            dlg.UpdateData(TRUE);
            EXPECT_EQ(dlg.m_nCheck, static_cast<BOOL>(c.nShown));
        }
    });
}

// The module of the code at an address: ours, or the system's.
HMODULE ModuleOf(const void* pAddress)
{
    // Stays NULL if no module holds the address. The flags leave the module's reference count
    // alone, so the caller has nothing to release.
    HMODULE hModule = NULL;
    ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         static_cast<LPCSTR>(pAddress), &hModule);
    return hModule;
}

TEST(DataExchangeTest, ControlIsAttachedOnceToBeDrivenAndTheDialogLetGoWithItsWindow)
{
    CExchangeDlg dlg;
    HWND hList = NULL;
    HWND hDialog = NULL;
    RunDialog(dlg, [&](HWND hDlg) {
        hDialog = hDlg;
        hList = ::GetDlgItem(hDlg, IDC_DEBUGGER_LIST);
        // The framework's own exchange, during initialisation, attached it.
        EXPECT_EQ(dlg.m_nExchanges, 1);
        EXPECT_EQ(dlg.m_list.m_hWnd, hList);
        // This second exchange meets a list member that is already attached, and must leave its
        // handle as it is.
        dlg.UpdateData(FALSE);
        EXPECT_EQ(dlg.m_list.m_hWnd, hList);
        // Driven only: the list's messages never pass through our code.
        const void* pListProc = reinterpret_cast<const void*>(::GetWindowLongPtrA(hList, GWLP_WNDPROC));
        // A subclassed list would have its window procedure in the test executable, which is what
        // GetModuleHandleA(NULL) names.
        EXPECT_NE(ModuleOf(pListProc), ::GetModuleHandleA(NULL));
        EXPECT_EQ(::GetWindowLongPtrA(hList, GWLP_USERDATA), 0);
        // The dialog itself is linked to its object.
        EXPECT_EQ(::GetWindowLongPtrA(hDlg, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&dlg));
    });
    EXPECT_EQ(dlg.m_hWnd, static_cast<HWND>(NULL));
    EXPECT_FALSE(::IsWindow(hDialog));
    EXPECT_FALSE(::IsWindow(hList));
}

TEST(ListCtrlTest, ACellAsLongAsTheBufferTakesComesBackWholeWithItsZero)
{
    // Read as the program reads a row, into 260 bytes: the longest cell it
    // lists is 259 bytes and its zero. Wine's list view ends a text that
    // fills the room it is given with no zero.
    const int kCapacity = 260;
    const struct
    {
        const char* what;
        std::string text;
    } cases[] = {
        { "259 characters", std::string(259, 'a') },
        { "258 characters", std::string(258, 'b') },
        { "short", "cdb.exe -p %ld" },
        { "empty", "" },
    };
    CExchangeDlg dlg;
    RunDialog(dlg, [&](HWND) {
        ASSERT_EQ(dlg.m_list.InsertColumn(0, "Name", 100), 0);
        ASSERT_EQ(dlg.m_list.InsertColumn(1, "Command Line", 100), 1);
        int nRow = 0;
        for (const auto& c : cases)
        {
            // A failed ASSERT leaves only this callback, not the whole test.
            ASSERT_EQ(dlg.m_list.InsertItem(nRow, c.text.c_str(), 0), nRow);
            ASSERT_TRUE(dlg.m_list.SetItemText(nRow, 1, c.text.c_str()));
            ++nRow;
        }
        nRow = 0;
        for (const auto& c : cases)
        {
            for (int nSubItem = 0; nSubItem < 2; ++nSubItem)
            {
                SCOPED_TRACE(std::string(c.what) + (nSubItem == 0 ? ", first column" : ", second column"));
                // The 8 bytes past the capacity passed to GetItemText are a guard area that shows
                // any write beyond it.
                char buffer[kCapacity + 8];
                memset(buffer, 0xCC, sizeof buffer);
                EXPECT_TRUE(dlg.m_list.GetItemText(nRow, nSubItem, buffer, kCapacity));
                // The text, one zero, then untouched filler up to 268 bytes: 259 characters leave
                // exactly the 8 guard bytes, the empty text leaves 267.
                const std::string expected = c.text + '\0' + std::string(sizeof buffer - c.text.size() - 1, '\xCC');
                EXPECT_EQ(std::string(buffer, sizeof buffer), expected);
            }
            ++nRow;
        }
    });
}

TEST(DialogTest, WithAParentTheDialogIsModalToItAndCentredOverIt)
{
    CWnd parent;
    ASSERT_TRUE(parent.Attach(::CreateWindowExA(0, "STATIC", "parent", WS_POPUP | WS_VISIBLE, 40, 30, 700, 500, NULL,
                                                NULL, NULL, NULL)));
    RECT rcParent;
    ::GetWindowRect(parent.m_hWnd, &rcParent);
    CExchangeDlg dlg(&parent);
    RunDialog(dlg, [&](HWND hDlg) {
        EXPECT_EQ(::GetWindow(hDlg, GW_OWNER), parent.m_hWnd);
        EXPECT_FALSE(::IsWindowEnabled(parent.m_hWnd));
        RECT rcDlg;
        ::GetWindowRect(hDlg, &rcDlg);
        // The parent spans 40 to 740, so its centre is 390. Halving odd sums in integers can be
        // off by one, hence the tolerance.
        EXPECT_NEAR((rcDlg.left + rcDlg.right) / 2, (rcParent.left + rcParent.right) / 2, 1);
        EXPECT_NEAR((rcDlg.top + rcDlg.bottom) / 2, (rcParent.top + rcParent.bottom) / 2, 1);
    });
    EXPECT_TRUE(::IsWindowEnabled(parent.m_hWnd));
}

TEST(WndTest, DestroyingTheObjectDestroysAWindowItStillHolds)
{
    const HWND hWnd = ::CreateWindowExA(0, "STATIC", "held", WS_POPUP, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    ASSERT_NE(hWnd, static_cast<HWND>(NULL));
    {
        CWnd wnd;
        EXPECT_TRUE(wnd.Attach(hWnd));
        // The refused second call must not cost the object its window, which the end of this scope
        // still has to destroy.
        EXPECT_FALSE(wnd.Attach(hWnd)) << "attached twice";
    }
    EXPECT_FALSE(::IsWindow(hWnd));
}

TEST(StringTest, LoadsTextsOfAnyLengthAndComparesAsMultibyteText)
{
    CString str;
    EXPECT_TRUE(str.LoadString(IDS_AEDEBUG_KEY));
    EXPECT_EQ(str.GetLength(), 52);
    EXPECT_TRUE(str.LoadString(IDS_HELP_MAIN));
    EXPECT_GT(str.GetLength(), 255) << "a long text must not be cut at the first buffer size";
    EXPECT_EQ(static_cast<int>(strlen(str)), str.GetLength());
    // The string holds the help text at this point, so the failed load has to empty it, not just
    // leave it alone.
    EXPECT_FALSE(str.LoadString(9999));
    EXPECT_TRUE(str.IsEmpty());

    str = "Winedbg --Auto";
    EXPECT_EQ(str.CompareNoCase("winedbg --auto"), 0);
    EXPECT_NE(str.CompareNoCase("winedbg --auto "), 0);
}
}
