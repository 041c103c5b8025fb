#include "DialogDriver.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>

bool WaitFor(const std::function<bool()>& pred, DWORD dwTimeoutMs)
{
    const DWORD dwTimeout = Scaled(dwTimeoutMs);
    const DWORD dwStart = ::GetTickCount();
    while (!pred())
    {
        // The unsigned difference stays right when the tick count wraps round to zero. The clock
        // is looked at only after pred has failed, so pred runs at least once, and time spent
        // inside it counts towards the timeout.
        if (::GetTickCount() - dwStart > dwTimeout)
            return false;
        ::Sleep(10);
    }
    return true;
}

namespace
{
// The marker that OnWindowThread posts, with what to run when a loop takes it.
const UINT g_nMarker = ::RegisterWindowMessageA("Vantrel test marker");
struct Marked
{
    const std::function<void()>* pfn;
    HANDLE hDone;
};

LRESULT CALLBACK RunWhenMarked(int nCode, WPARAM wParam, LPARAM lParam)
{
    MSG* pMsg = reinterpret_cast<MSG*>(lParam);
    // The hook also sees messages that a loop merely peeks at and leaves in the queue. Without the
    // test for PM_REMOVE the marker could run its function once for the peek and again for the
    // removal.
    if (nCode == HC_ACTION && wParam == PM_REMOVE && pMsg->message == g_nMarker)
    {
        const Marked* pMarked = reinterpret_cast<const Marked*>(pMsg->lParam);
        (*pMarked->pfn)();
        ::SetEvent(pMarked->hDone);
        // Nobody else is to see it.
        pMsg->message = WM_NULL;
    }
    return ::CallNextHookEx(NULL, nCode, wParam, lParam);
}
}

bool OnWindowThread(HWND hWnd, const std::function<void()>& fn)
{
    const HANDLE hDone = ::CreateEventA(NULL, TRUE, FALSE, NULL);
    const HHOOK hHook = ::SetWindowsHookExA(WH_GETMESSAGE, &RunWhenMarked, NULL, ::GetWindowThreadProcessId(hWnd, NULL));
    Marked marked = { &fn, hDone };
    bool bRun = false;
    if (hDone != NULL && hHook != NULL && ::PostMessageA(hWnd, g_nMarker, 0, reinterpret_cast<LPARAM>(&marked)))
        bRun = ::WaitForSingleObject(hDone, Scaled(10000)) == WAIT_OBJECT_0;
    if (hHook != NULL)
        ::UnhookWindowsHookEx(hHook);
    // Not run in time, it may have begun as the hook went: marked must
    // outlive it.
    if (!bRun && hDone != NULL)
        ::WaitForSingleObject(hDone, Scaled(10000));
    if (hDone != NULL)
        ::CloseHandle(hDone);
    return bRun;
}

bool WaitUntilHandled(HWND hWnd)
{
    return OnWindowThread(hWnd, [] {});
}

namespace
{
bool IsDialogClass(HWND hWnd)
{
    char szClass[32] = {};
    return hWnd != NULL && ::GetClassNameA(hWnd, szClass, sizeof szClass) > 0 && lstrcmpA(szClass, "#32770") == 0;
}

// A message box is a dialog that a dialog owns.
struct FindDialog
{
    HWND hExcept = NULL;
    bool bMessageBox = false;
    bool bVisibleOnly = true;
    HWND hDlg = NULL;
    static BOOL CALLBACK Proc(HWND hWnd, LPARAM lParam)
    {
        FindDialog* pFind = reinterpret_cast<FindDialog*>(lParam);
        // IsDialogClass answers false for a NULL owner, so a dialog without an owner, or owned by
        // a window of another class, counts as a plain dialog. Only one whose owner is itself a
        // dialog counts as a message box.
        if (hWnd != pFind->hExcept && IsDialogClass(hWnd) && (!pFind->bVisibleOnly || ::IsWindowVisible(hWnd)) &&
            IsDialogClass(::GetWindow(hWnd, GW_OWNER)) == pFind->bMessageBox)
        {
            // Returning FALSE ends the enumeration, so the first match stands; without a match
            // hDlg stays NULL.
            pFind->hDlg = hWnd;
            return FALSE;
        }
        return TRUE;
    }
    HWND In(DWORD dwThreadId)
    {
        ::EnumThreadWindows(dwThreadId, &Proc, reinterpret_cast<LPARAM>(this));
        return hDlg;
    }
};

BOOL CALLBACK DescribeWindow(HWND hWnd, LPARAM lParam)
{
    char szClass[64] = {};
    ::GetClassNameA(hWnd, szClass, sizeof szClass);
    *reinterpret_cast<std::ostringstream*>(lParam) << "  " << szClass << (::IsWindowVisible(hWnd) ? ", visible" : ", hidden")
                                                    << ", caption \"" << WindowText(hWnd) << "\"\n";
    return TRUE;
}

// The top-level windows of a thread, shown or not, with their captions.
std::string DescribeThreadWindows(DWORD dwThreadId)
{
    std::ostringstream os;
    ::EnumThreadWindows(dwThreadId, &DescribeWindow, reinterpret_cast<LPARAM>(&os));
    const std::string text = os.str();
    return text.empty() ? "  none\n" : text;
}
}

HWND FindThreadDialog(DWORD dwThreadId, HWND hExcept)
{
    FindDialog find;
    find.hExcept = hExcept;
    return find.In(dwThreadId);
}

HWND FindMessageBox(DWORD dwThreadId)
{
    FindDialog find;
    find.bMessageBox = true;
    return find.In(dwThreadId);
}

std::string MessageBoxText(HWND hBox)
{
    // The static control that holds a message box's text.
    const HWND hText = ::GetDlgItem(hBox, 0xFFFF);
    // One more than the length, for the terminator that GetWindowTextW writes; the resize then
    // drops it.
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(hText)) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(hText, &text[0], static_cast<int>(text.size()))));
    // A UTF-16 unit takes at most three bytes in UTF-8, and a surrogate pair four for its two
    // units, so the result fits. The extra byte keeps the size above zero, which would ask for the
    // needed length instead of converting.
    std::string utf8(text.size() * 3 + 1, '\0');
    utf8.resize(static_cast<size_t>(::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                                          &utf8[0], static_cast<int>(utf8.size()), NULL, NULL)));
    return utf8;
}

std::string CloseMessageBox(HWND hBox)
{
    // The text has to be read first, since the window may be gone once the click is handled.
    const std::string text = MessageBoxText(hBox);
    ::PostMessageA(hBox, WM_COMMAND, IDOK, 0);
    if (!WaitFor([&] { return !::IsWindow(hBox) || !::IsWindowVisible(hBox); }))
        ADD_FAILURE() << "the message box stays open: " << text;
    return text;
}

std::vector<std::string> CloseMessageBoxesDuring(DWORD dwThreadId, const std::function<void()>& action)
{
    std::vector<std::string> texts;
    std::atomic<bool> bDone{ false };
    std::thread actor([&] {
        action();
        bDone = true;
    });
    // The boxes are looked for only while action runs. It may be blocked by the very box that this
    // loop closes, so joining the thread first could wait for ever.
    while (!bDone)
    {
        if (const HWND hBox = FindMessageBox(dwThreadId))
            texts.push_back(CloseMessageBox(hBox));
        else
            ::Sleep(10);
    }
    actor.join();
    return texts;
}

INT_PTR RunModal(const std::function<INT_PTR()>& modal, const std::function<void(HWND hDlg)>& steps,
                 std::vector<std::string>* pStartMessages)
{
    const DWORD dwUiThread = ::GetCurrentThreadId();
    std::atomic<bool> bReturned(false);
    std::thread driver([&] {
        HWND hDlg = NULL;
        std::vector<std::string> startMessages;
        // No dialog shows once the modal call has returned.
        WaitFor([&] {
            if (const HWND hBox = FindMessageBox(dwUiThread))
                startMessages.push_back(CloseMessageBox(hBox));
            // The dialog is looked for before bReturned is tested, so hDlg holds the latest answer
            // either way. Without bReturned, a modal call that ends at once would cost the whole
            // timeout.
            return (hDlg = FindThreadDialog(dwUiThread)) != NULL || bReturned;
        });
        if (pStartMessages != NULL)
            *pStartMessages = startMessages;
        else
            EXPECT_EQ(startMessages, std::vector<std::string>()) << "message boxes before the dialog showed";
        if (hDlg == NULL)
        {
            ADD_FAILURE() << (bReturned ? "the modal call returned before a dialog became visible"
                                        : "no dialog became visible")
                          << "; the thread's windows:\n"
                          << DescribeThreadWindows(dwUiThread);
            // A dialog that was made but never shown would keep its modal loop
            // running for ever.
            FindDialog hidden;
            hidden.bVisibleOnly = false;
            if (const HWND hHidden = hidden.In(dwUiThread))
                ::PostMessageA(hHidden, WM_COMMAND, IDCANCEL, 0);
            return;
        }
        steps(hDlg);
        // The steps may have closed the dialog themselves. If not, the modal call on the other
        // thread would never return, and the join would never be reached.
        if (::IsWindow(hDlg))
            ::PostMessageA(hDlg, WM_COMMAND, IDCANCEL, 0);
    });
    const INT_PTR nResult = modal();
    bReturned = true;
    // The driver uses this function's locals and the caller's steps by reference, so it must end
    // before they go.
    driver.join();
    return nResult;
}

INT_PTR RunDialog(CDialog& dlg, const std::function<void(HWND hDlg)>& steps, std::vector<std::string>* pStartMessages)
{
    return RunModal([&] { return dlg.DoModal(); }, steps, pStartMessages);
}

std::ostream& operator<<(std::ostream& os, const ListRow& row)
{
    return os << "{\"" << row.name << "\", \"" << row.commandLine << "\"}";
}

std::vector<ListRow> ListRows(HWND hList)
{
    // Two messages a row: each costs a switch between threads, unless sent
    // from the list's own.
    if (::GetWindowThreadProcessId(hList, NULL) != ::GetCurrentThreadId())
    {
        std::vector<ListRow> rows;
        // The inner call runs on the list's own thread, so it passes the test above and reads the
        // rows directly.
        if (!OnWindowThread(hList, [&] { rows = ListRows(hList); }))
            ADD_FAILURE() << "the list's thread did not take the read";
        return rows;
    }
    std::vector<ListRow> rows;
    const int nCount = static_cast<int>(::SendMessageA(hList, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < nCount; ++i)
    {
        ListRow row;
        for (int nSub = 0; nSub < 2; ++nSub)
        {
            // Text beyond 1023 characters is cut off here, in both columns.
            char szText[1024] = {};
            LVITEMA item = {};
            item.iSubItem = nSub;
            item.pszText = szText;
            item.cchTextMax = sizeof szText;
            ::SendMessageA(hList, LVM_GETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
            (nSub == 0 ? row.name : row.commandLine) = szText;
        }
        rows.push_back(row);
    }
    return rows;
}

void SelectRow(HWND hList, int nRow)
{
    LVITEMA item = {};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageA(hList, LVM_SETITEMSTATE, static_cast<WPARAM>(nRow), reinterpret_cast<LPARAM>(&item));
}

std::vector<int> SelectedRows(HWND hList)
{
    std::vector<int> rows;
    // The search begins behind the index given, so -1 starts at the first row. Each hit is the
    // next start, which gives the indices in rising order until the list answers -1.
    for (int i = -1; (i = static_cast<int>(::SendMessageA(hList, LVM_GETNEXTITEM, static_cast<WPARAM>(i),
                                                          MAKELPARAM(LVNI_SELECTED, 0)))) >= 0;)
        rows.push_back(i);
    return rows;
}

std::string WindowText(HWND hWnd)
{
    char szText[1024] = {};
    ::GetWindowTextA(hWnd, szText, sizeof szText);
    return szText;
}
