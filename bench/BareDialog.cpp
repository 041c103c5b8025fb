/*
 * Shows the AeDebug key's values in a modal dialog through plain Win32 calls. RunBareDialog hands
 * the fill mode to the dialog procedure as the lParam of WM_INITDIALOG, which makes the columns
 * and then calls FillDebuggerList. That opens the key, adds a row for each listed name with its
 * text, and sets the check box. Nothing is kept between calls, and the old rows are deleted first,
 * so the fill can be repeated while the dialog is open.
 */
#include "BareDialog.h"

#include "Handles.h"
#include "res/resource.h"

#include <commctrl.h>
#include <cstring>

namespace
{
const DWORD kTextBufferSize = 260;

void InitListColumns(HWND hList)
{
    // LVCOLUMNA takes its text through a pointer to non-const, so the headings are arrays, not
    // literals.
    char szDebugger[] = "Debugger";
    char szCommandLine[] = "Command Line";
    LVCOLUMNA column = {};
    column.mask = LVCF_WIDTH | LVCF_TEXT;
    column.cx = 140;
    column.pszText = szDebugger;
    ::SendMessageA(hList, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    column.cx = 300;
    column.pszText = szCommandLine;
    ::SendMessageA(hList, LVM_INSERTCOLUMNA, 1, reinterpret_cast<LPARAM>(&column));
    ::SendMessageA(hList, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT);
}

// The value's text, or the empty text when it cannot be read into the buffer.
void ReadText(HKEY hKey, LPCSTR pszName, char (&szData)[kTextBufferSize])
{
    DWORD cbData = sizeof szData;
    // For data that are too long, cbData comes back as the size needed, not the size read; setting
    // it to 0 makes the text empty. Data that fill all 260 bytes lose the last one to the ending
    // zero. The type is not asked for, so bytes of any type are taken as text.
    if (::RegQueryValueExA(hKey, pszName, NULL, NULL, reinterpret_cast<BYTE*>(szData), &cbData) != ERROR_SUCCESS)
        cbData = 0;
    // The data need not end with a zero byte.
    szData[cbData < sizeof szData ? cbData : sizeof szData - 1] = '\0';
}

INT_PTR CALLBACK BareDialogProc(HWND hDlg, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    switch (nMsg)
    {
    case WM_INITDIALOG:
    {
        const HICON hIcon = ::LoadIconA(::GetModuleHandleA(NULL), MAKEINTRESOURCEA(IDR_MAINFRAME));
        ::SendMessageA(hDlg, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(hIcon));
        ::SendMessageA(hDlg, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(hIcon));
        // The columns come before the fill, which puts each command line in subitem 1, the second
        // column.
        InitListColumns(::GetDlgItem(hDlg, IDC_DEBUGGER_LIST));
        FillDebuggerList(hDlg, static_cast<BareFill>(lParam));
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
        {
            ::EndDialog(hDlg, LOWORD(wParam));
            return TRUE;
        }
        break;
    case WM_CLOSE:
        ::EndDialog(hDlg, IDCANCEL);
        return TRUE;
    default:
        break;
    }
    return FALSE;
}
}

void FillDebuggerList(HWND hDlg, BareFill fill)
{
    const HWND hList = ::GetDlgItem(hDlg, IDC_DEBUGGER_LIST);
    BenchKey key;
    // If the key does not open, the old rows and the check box stay as they are, and drawing has
    // not been held off yet.
    if (key.Open(HKEY_LOCAL_MACHINE, AeDebugKeyPath(), KEY_ALL_ACCESS) != ERROR_SUCCESS)
        return;

    if (fill == BareFill::Suspended)
        ::SendMessageA(hList, WM_SETREDRAW, FALSE, 0);
    ::SendMessageA(hList, LVM_DELETEALLITEMS, 0, 0);

    char szName[kTextBufferSize];
    char szData[kTextBufferSize];
    int nRows = 0;
    // nIndex counts the key's values and nRows the rows added: with "Auto" at index 0 and
    // "Debugger" at 1, "Debugger" goes in row 0.
    for (DWORD nIndex = 0;; ++nIndex)
    {
        // The call replaces the buffer's size with the name's length, so the size is set anew on
        // each pass.
        DWORD cchName = sizeof szName;
        if (::RegEnumValueA(key.Get(), nIndex, szName, &cchName, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
            break;
        if (!IsListedValueName(szName))
            continue;
        ReadText(key.Get(), szName, szData);

        LVITEMA item = {};
        item.mask = LVIF_TEXT;
        item.iItem = nRows;
        item.pszText = szName;
        ::SendMessageA(hList, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
        item.iSubItem = 1;
        item.pszText = szData;
        ::SendMessageA(hList, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
        ++nRows;
    }

    // A missing "Auto" reads as the empty text, which leaves the box unchecked; only the text "0"
    // checks it.
    ReadText(key.Get(), "Auto", szData);
    ::CheckDlgButton(hDlg, IDC_ALLOW_SELECTION, std::strcmp(szData, "0") == 0 ? BST_CHECKED : BST_UNCHECKED);

    // Turning drawing back on does not repaint the rows added meanwhile, so the list is
    // invalidated as well.
    if (fill == BareFill::Suspended)
    {
        ::SendMessageA(hList, WM_SETREDRAW, TRUE, 0);
        ::InvalidateRect(hList, NULL, TRUE);
    }
}

INT_PTR RunBareDialog(HINSTANCE hInstance, BareFill fill)
{
    // The template's list view needs its window class registered first.
    ::InitCommonControls();
    return ::DialogBoxParamA(hInstance, MAKEINTRESOURCEA(IDD_MAIN), NULL, &BareDialogProc,
                             static_cast<LPARAM>(fill));
}
