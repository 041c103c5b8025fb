// Reads what a user of Vantrel would see, from outside the program:
//   probe dialog       the visible top-level dialog captioned "Vantrel": the
//                      control with the focus, the check box, the buttons, the
//                      list's columns and rows with their selection, and the
//                      text of a help message box that it owns, if one shows
//   probe value NAME   one value of the AeDebug key: its type, its size in
//                      bytes and its text up to the first zero byte
// Every line is "key: value"; rows are "row N: NAME<TAB>COMMAND LINE<TAB>STATE".
#include "res/resource.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
const char kAeDebugKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug";
const int kListId = IDC_DEBUGGER_LIST;
const int kCheckBoxId = IDC_ALLOW_SELECTION;
// The static control that holds a message box's text.
const int kMessageBoxTextId = 0xFFFF;
const SIZE_T kTextSize = 1024;

int PrintValue(const char* pszName)
{
    HKEY hKey = NULL;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAeDebugKey, 0, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS)
    {
        std::printf("key: missing\n");
        return 0;
    }
    DWORD dwType = 0;
    DWORD dwSize = 0;
    LONG nResult = RegQueryValueExA(hKey, pszName, NULL, &dwType, NULL, &dwSize);
    if (nResult == ERROR_FILE_NOT_FOUND)
    {
        RegCloseKey(hKey);
        std::printf("value: missing\n");
        return 0;
    }
    std::vector<BYTE> data(dwSize + 1, 0);
    nResult = RegQueryValueExA(hKey, pszName, NULL, &dwType, data.data(), &dwSize);
    RegCloseKey(hKey);
    if (nResult != ERROR_SUCCESS)
    {
        std::printf("value: unreadable (error %ld)\n", nResult);
        return 1;
    }
    std::printf("type: %lu\n", dwType);
    std::printf("size: %lu\n", dwSize);
    if (dwType == REG_SZ || dwType == REG_EXPAND_SZ)
        std::printf("text: %s\n", reinterpret_cast<const char*>(data.data()));
    else if (dwType == REG_DWORD && dwSize == sizeof(DWORD))
        std::printf("dword: %lu\n", *reinterpret_cast<const DWORD*>(data.data()));
    return 0;
}

// Memory in the dialog's process, for the list view messages that answer
// through a pointer: the list view writes only into its own address space.
class RemoteBuffer
{
public:
    RemoteBuffer(HANDLE hProcess, SIZE_T nSize)
        : m_hProcess(hProcess),
          m_pMemory(VirtualAllocEx(hProcess, NULL, nSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE))
    {
    }
    ~RemoteBuffer()
    {
        if (m_pMemory != NULL)
            VirtualFreeEx(m_hProcess, m_pMemory, 0, MEM_RELEASE);
    }
    RemoteBuffer(const RemoteBuffer&) = delete;
    RemoteBuffer& operator=(const RemoteBuffer&) = delete;

    BYTE* Get() const { return static_cast<BYTE*>(m_pMemory); }
    bool Write(SIZE_T nOffset, const void* pData, SIZE_T nSize) const
    {
        return WriteProcessMemory(m_hProcess, Get() + nOffset, pData, nSize, NULL) != FALSE;
    }
    bool Read(SIZE_T nOffset, void* pData, SIZE_T nSize) const
    {
        return ReadProcessMemory(m_hProcess, Get() + nOffset, pData, nSize, NULL) != FALSE;
    }

private:
    HANDLE m_hProcess;
    void* m_pMemory;
};

std::string WindowText(HWND hWnd)
{
    char szText[kTextSize] = {};
    GetWindowTextA(hWnd, szText, sizeof(szText));
    return szText;
}

std::string ReadRemoteText(const RemoteBuffer& buffer, SIZE_T nOffset)
{
    char szText[kTextSize] = {};
    buffer.Read(nOffset, szText, sizeof(szText) - 1);
    return szText;
}

std::string ItemText(HWND hList, const RemoteBuffer& buffer, int nItem, int nSubItem)
{
    LVITEMA item = {};
    item.iSubItem = nSubItem;
    item.pszText = reinterpret_cast<LPSTR>(buffer.Get() + sizeof(item));
    item.cchTextMax = static_cast<int>(kTextSize);
    const char szEmpty[kTextSize] = {};
    buffer.Write(sizeof(item), szEmpty, sizeof(szEmpty));
    buffer.Write(0, &item, sizeof(item));
    SendMessageA(hList, LVM_GETITEMTEXTA, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(buffer.Get()));
    return ReadRemoteText(buffer, sizeof(item));
}

std::string ColumnText(HWND hList, const RemoteBuffer& buffer, int nColumn)
{
    LVCOLUMNA column = {};
    column.mask = LVCF_TEXT;
    column.pszText = reinterpret_cast<LPSTR>(buffer.Get() + sizeof(column));
    column.cchTextMax = static_cast<int>(kTextSize);
    const char szEmpty[kTextSize] = {};
    buffer.Write(sizeof(column), szEmpty, sizeof(szEmpty));
    buffer.Write(0, &column, sizeof(column));
    if (!SendMessageA(hList, LVM_GETCOLUMNA, static_cast<WPARAM>(nColumn), reinterpret_cast<LPARAM>(buffer.Get())))
        return "(none)";
    return ReadRemoteText(buffer, sizeof(column));
}

// The visible top-level dialog windows captioned "Vantrel": the main dialog,
// which holds the list, and a help message box of the same caption.
struct VantrelWindows
{
    HWND hDlg = NULL;
    HWND hHelp = NULL;

    static BOOL CALLBACK Visit(HWND hWnd, LPARAM lParam)
    {
        VantrelWindows* pFound = reinterpret_cast<VantrelWindows*>(lParam);
        char szClass[32] = {};
        GetClassNameA(hWnd, szClass, sizeof(szClass));
        if (std::strcmp(szClass, "#32770") != 0 || !IsWindowVisible(hWnd) || WindowText(hWnd) != "Vantrel")
            return TRUE;
        if (GetDlgItem(hWnd, kListId) != NULL)
            pFound->hDlg = hWnd;
        else
            pFound->hHelp = hWnd;
        return TRUE;
    }
};

int PrintDialog()
{
    VantrelWindows found;
    EnumWindows(&VantrelWindows::Visit, reinterpret_cast<LPARAM>(&found));
    const HWND hDlg = found.hDlg;
    if (hDlg == NULL)
    {
        std::printf("dialog: none\n");
        return 1;
    }
    DWORD dwPid = 0;
    const DWORD dwThread = GetWindowThreadProcessId(hDlg, &dwPid);
    std::printf("dialog: %s\n", WindowText(hDlg).c_str());
    std::printf("pid: %lu\n", dwPid);

    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    int nFocusId = -1;
    if (GetGUIThreadInfo(dwThread, &info) && info.hwndFocus != NULL && GetParent(info.hwndFocus) == hDlg)
        nFocusId = GetDlgCtrlID(info.hwndFocus);
    std::printf("focus: %d\n", nFocusId);
    std::printf("active: %d\n", info.hwndActive == hDlg ? 1 : 0);

    const LRESULT nDefId = SendMessageA(hDlg, DM_GETDEFID, 0, 0);
    std::printf("default: %d\n", HIWORD(nDefId) == DC_HASDEFID ? LOWORD(nDefId) : -1);
    std::printf("button %d: %s\n", IDOK, WindowText(GetDlgItem(hDlg, IDOK)).c_str());
    std::printf("button %d: %s\n", IDCANCEL, WindowText(GetDlgItem(hDlg, IDCANCEL)).c_str());
    std::printf("checkbox: %s\n", WindowText(GetDlgItem(hDlg, kCheckBoxId)).c_str());
    std::printf("checked: %d\n", IsDlgButtonChecked(hDlg, kCheckBoxId) == BST_CHECKED ? 1 : 0);
    if (found.hHelp != NULL && GetWindow(found.hHelp, GW_OWNER) == hDlg)
    {
        // The first line is enough to tell the help text.
        const std::string help = WindowText(GetDlgItem(found.hHelp, kMessageBoxTextId));
        std::printf("help: %s\n", help.substr(0, help.find('\n')).c_str());
    }
    else
    {
        std::printf("help: none\n");
    }

    const HWND hList = GetDlgItem(hDlg, kListId);
    if (hList == NULL)
    {
        std::printf("list: none\n");
        return 1;
    }
    const HANDLE hProcess = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, dwPid);
    if (hProcess == NULL)
    {
        std::printf("list: unreadable (error %lu)\n", GetLastError());
        return 1;
    }
    int nStatus = 0;
    {
        const RemoteBuffer buffer(hProcess, 4096);
        if (buffer.Get() == NULL)
        {
            std::printf("list: unreadable (error %lu)\n", GetLastError());
            nStatus = 1;
        }
        else
        {
            std::printf("column 0: %s\n", ColumnText(hList, buffer, 0).c_str());
            std::printf("column 1: %s\n", ColumnText(hList, buffer, 1).c_str());
            std::printf("column 2: %s\n", ColumnText(hList, buffer, 2).c_str());
            const int nCount = static_cast<int>(SendMessageA(hList, LVM_GETITEMCOUNT, 0, 0));
            std::printf("rows: %d\n", nCount);
            for (int nItem = 0; nItem < nCount; ++nItem)
            {
                const UINT nState = static_cast<UINT>(
                    SendMessageA(hList, LVM_GETITEMSTATE, static_cast<WPARAM>(nItem), LVIS_SELECTED));
                std::printf("row %d: %s\t%s\t%s\n", nItem, ItemText(hList, buffer, nItem, 0).c_str(),
                            ItemText(hList, buffer, nItem, 1).c_str(),
                            (nState & LVIS_SELECTED) != 0 ? "selected" : "-");
            }
        }
    }
    CloseHandle(hProcess);
    return nStatus;
}
}

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "dialog") == 0)
        return PrintDialog();
    if (argc == 3 && std::strcmp(argv[1], "value") == 0)
        return PrintValue(argv[2]);
    std::fprintf(stderr, "usage: probe dialog | probe value NAME\n");
    return 2;
}
