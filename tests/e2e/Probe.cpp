// Reads what a user of Vantrel would see, from outside the program:
//   probe dialog       the visible top-level dialog captioned "Vantrel": the
//                      control with the focus, the check box, the buttons, the
//                      list's columns and rows with their selection, and the
//                      text of a help message box that it owns, if one shows
//   probe value NAME   one value of the AeDebug key: its type, its size in
//                      bytes and its text up to the first zero byte
//   probe values       every value of the AeDebug key in the registry's order,
//                      "NAME<TAB>TYPE<TAB>TEXT" as reg query shows them, the
//                      text only for REG_SZ and REG_EXPAND_SZ
//   probe screen FILE  what the screen shows of that dialog, as a binary PPM
//                      picture in FILE, and where in the picture the list,
//                      its columns, its first row and the check box are
//   probe marker EXE   the text that program shows for a value it cannot show
// and the commands of ProbeProcesses.h. Every line is "key: value"; rows are
// "row N: NAME<TAB>COMMAND LINE<TAB>STATE". The first line is always
// "started": a probe that Wine failed to start says nothing.
#include "Owned.h"
#include "ProbeProcesses.h"
#include "res/resource.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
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

// reg query's name of a value's type.
const char* TypeName(DWORD dwType)
{
    static const struct
    {
        DWORD dwType;
        const char* pszName;
    } kTypes[] = {
        { REG_NONE, "REG_NONE" },   { REG_SZ, "REG_SZ" },         { REG_EXPAND_SZ, "REG_EXPAND_SZ" },
        { REG_BINARY, "REG_BINARY" }, { REG_DWORD, "REG_DWORD" }, { REG_MULTI_SZ, "REG_MULTI_SZ" },
        { REG_QWORD, "REG_QWORD" },
    };
    for (const auto& type : kTypes)
    {
        if (type.dwType == dwType)
            return type.pszName;
    }
    return "REG_UNKNOWN";
}

void ReleaseScreenDC(HDC hDC)
{
    ReleaseDC(NULL, hDC);
}

using KeyOwner = Owned<HKEY, &RegCloseKey>;
using ProcessOwner = Owned<HANDLE, &CloseHandle>;
using ModuleOwner = Owned<HMODULE, &FreeLibrary>;
using ScreenDCOwner = Owned<HDC, &ReleaseScreenDC>;
using MemoryDCOwner = Owned<HDC, &DeleteDC>;

KeyOwner OpenAeDebugKey()
{
    HKEY hKey = NULL;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAeDebugKey, 0, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS)
        return KeyOwner();
    return KeyOwner(hKey);
}

int PrintValue(const char* pszName)
{
    const KeyOwner key = OpenAeDebugKey();
    if (!key)
    {
        std::printf("key: missing\n");
        return 0;
    }
    DWORD dwType = 0;
    DWORD dwSize = 0;
    LONG nResult = RegQueryValueExA(key.get(), pszName, NULL, &dwType, NULL, &dwSize);
    if (nResult == ERROR_FILE_NOT_FOUND)
    {
        std::printf("value: missing\n");
        return 0;
    }
    std::vector<BYTE> data(dwSize + 1, 0);
    nResult = RegQueryValueExA(key.get(), pszName, NULL, &dwType, data.data(), &dwSize);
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

// reg query lists a key of 10,000 values in about 3 s under Wine, this in
// well under one.
int PrintValues()
{
    const KeyOwner key = OpenAeDebugKey();
    DWORD cchMaxName = 0;
    DWORD cbMaxData = 0;
    if (!key || RegQueryInfoKeyA(key.get(), NULL, NULL, NULL, NULL, NULL, NULL, NULL, &cchMaxName,
                                              &cbMaxData, NULL, NULL) != ERROR_SUCCESS)
    {
        std::fprintf(stderr, "cannot read %s (error %lu)\n", kAeDebugKey, GetLastError());
        return 1;
    }
    std::vector<char> name(cchMaxName + 1);
    std::vector<BYTE> data(cbMaxData + 1);
    for (DWORD nIndex = 0;; ++nIndex)
    {
        DWORD cchName = static_cast<DWORD>(name.size());
        DWORD cbData = cbMaxData;
        DWORD dwType = 0;
        const LONG nResult =
            RegEnumValueA(key.get(), nIndex, name.data(), &cchName, NULL, &dwType, data.data(), &cbData);
        if (nResult == ERROR_NO_MORE_ITEMS)
            return 0;
        if (nResult != ERROR_SUCCESS)
        {
            std::fprintf(stderr, "value %lu of %s: error %ld\n", nIndex, kAeDebugKey, nResult);
            return 1;
        }
        data[cbData] = 0;
        const bool bText = dwType == REG_SZ || dwType == REG_EXPAND_SZ;
        std::printf("%s\t%s\t%s\n", name.data(), TypeName(dwType),
                    bText ? reinterpret_cast<const char*>(data.data()) : "");
    }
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

VantrelWindows FindVantrelWindows()
{
    VantrelWindows found;
    EnumWindows(&VantrelWindows::Visit, reinterpret_cast<LPARAM>(&found));
    return found;
}

int PrintDialog()
{
    const VantrelWindows found = FindVantrelWindows();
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
    const ProcessOwner process(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, dwPid));
    const RemoteBuffer buffer(process.get(), 4096);
    if (process.get() == NULL || buffer.Get() == NULL)
    {
        std::printf("list: unreadable (error %lu)\n", GetLastError());
        return 1;
    }
    std::printf("column 0: %s\n", ColumnText(hList, buffer, 0).c_str());
    std::printf("column 1: %s\n", ColumnText(hList, buffer, 1).c_str());
    std::printf("column 2: %s\n", ColumnText(hList, buffer, 2).c_str());
    const int nCount = static_cast<int>(SendMessageA(hList, LVM_GETITEMCOUNT, 0, 0));
    std::printf("rows: %d\n", nCount);
    for (int nItem = 0; nItem < nCount; ++nItem)
    {
        const UINT nState =
            static_cast<UINT>(SendMessageA(hList, LVM_GETITEMSTATE, static_cast<WPARAM>(nItem), LVIS_SELECTED));
        std::printf("row %d: %s\t%s\t%s\n", nItem, ItemText(hList, buffer, nItem, 0).c_str(),
                    ItemText(hList, buffer, nItem, 1).c_str(), (nState & LVIS_SELECTED) != 0 ? "selected" : "-");
    }
    return 0;
}

// A top-down 32-bit DIB section, its pixels BGRX.
class DibSection
{
public:
    DibSection(HDC hDC, int cx, int cy)
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = cx;
        info.bmiHeader.biHeight = -cy;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* pBits = NULL;
        m_hBitmap = hDC != NULL ? CreateDIBSection(hDC, &info, DIB_RGB_COLORS, &pBits, NULL, 0) : NULL;
        m_pBits = static_cast<const BYTE*>(pBits);
    }
    ~DibSection()
    {
        if (m_hBitmap != NULL)
            DeleteObject(m_hBitmap);
    }
    DibSection(const DibSection&) = delete;
    DibSection& operator=(const DibSection&) = delete;

    HBITMAP Get() const { return m_hBitmap; }
    const BYTE* Bits() const { return m_pBits; }

private:
    HBITMAP m_hBitmap;
    const BYTE* m_pBits;
};

// Puts the DC's own bitmap back, so that the bitmap can be deleted.
class SelectedBitmap
{
public:
    SelectedBitmap(HDC hDC, HBITMAP hBitmap) : m_hDC(hDC), m_hOld(SelectObject(hDC, hBitmap)) {}
    ~SelectedBitmap()
    {
        if (m_hOld != NULL && m_hOld != HGDI_ERROR)
            SelectObject(m_hDC, m_hOld);
    }
    SelectedBitmap(const SelectedBitmap&) = delete;
    SelectedBitmap& operator=(const SelectedBitmap&) = delete;

private:
    HDC m_hDC;
    HGDIOBJ m_hOld;
};

// The pixels of a rectangle of the screen as RGB rows from the top; empty on
// failure. Under Wine a copy from the screen's DC reads the X server's own
// pixels, the same that a screenshot of the display shows.
std::vector<BYTE> CaptureScreen(const RECT& rect)
{
    const int cx = rect.right - rect.left;
    const int cy = rect.bottom - rect.top;
    const ScreenDCOwner screen(GetDC(NULL));
    const MemoryDCOwner memory(screen ? CreateCompatibleDC(screen.get()) : NULL);
    const DibSection dib(screen.get(), cx, cy);
    if (!memory || dib.Get() == NULL)
        return {};
    {
        const SelectedBitmap selected(memory.get(), dib.Get());
        if (!BitBlt(memory.get(), 0, 0, cx, cy, screen.get(), rect.left, rect.top, SRCCOPY))
            return {};
    }
    GdiFlush();
    std::vector<BYTE> rgb;
    rgb.reserve(static_cast<size_t>(cx) * cy * 3);
    for (int i = 0; i < cx * cy; ++i)
    {
        const BYTE* pPixel = dib.Bits() + static_cast<size_t>(i) * 4;
        rgb.insert(rgb.end(), { pPixel[2], pPixel[1], pPixel[0] });
    }
    return rgb;
}

bool WritePpm(const char* pszFile, int cx, int cy, const std::vector<BYTE>& rgb)
{
    const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(pszFile, "wb"), &std::fclose);
    return file != nullptr && std::fprintf(file.get(), "P6\n%d %d\n255\n", cx, cy) > 0 &&
           std::fwrite(rgb.data(), 1, rgb.size(), file.get()) == rgb.size();
}

// A window's screen rectangle, or a client area's, relative to the point origin.
void PrintRect(const char* pszLabel, RECT rect, POINT origin)
{
    std::printf("%s: %ld %ld %ld %ld\n", pszLabel, rect.left - origin.x, rect.top - origin.y, rect.right - origin.x,
                rect.bottom - origin.y);
}

RECT ScreenRectOfClient(HWND hWnd)
{
    RECT rect = {};
    GetClientRect(hWnd, &rect);
    MapWindowPoints(hWnd, NULL, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

RECT ScreenRectOfWindow(HWND hWnd)
{
    RECT rect = {};
    GetWindowRect(hWnd, &rect);
    return rect;
}

// Asks a control of the dialog's process for a rectangle in its client area,
// through memory of that process, and answers it in screen coordinates.
bool RemoteRect(HWND hWnd, UINT nMessage, WPARAM wParam, LONG nIn, const RemoteBuffer& buffer, RECT& rect)
{
    rect = {};
    rect.left = nIn;
    if (!buffer.Write(0, &rect, sizeof(rect)) ||
        !SendMessageA(hWnd, nMessage, wParam, reinterpret_cast<LPARAM>(buffer.Get())) ||
        !buffer.Read(0, &rect, sizeof(rect)))
        return false;
    MapWindowPoints(hWnd, NULL, reinterpret_cast<POINT*>(&rect), 2);
    return true;
}

// Nothing here makes the dialog paint: the picture is what it drew by itself.
int PrintScreen(const char* pszFile)
{
    const HWND hDlg = FindVantrelWindows().hDlg;
    const HWND hList = hDlg != NULL ? GetDlgItem(hDlg, kListId) : NULL;
    if (hList == NULL)
    {
        std::printf("dialog: none\n");
        return 1;
    }
    DWORD dwPid = 0;
    GetWindowThreadProcessId(hDlg, &dwPid);
    const ProcessOwner process(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, dwPid));
    const RemoteBuffer buffer(process.get(), sizeof(RECT));
    if (process.get() == NULL || buffer.Get() == NULL)
    {
        std::printf("list: unreadable (error %lu)\n", GetLastError());
        return 1;
    }

    const RECT dialog = ScreenRectOfWindow(hDlg);
    const POINT origin = { dialog.left, dialog.top };
    const std::vector<BYTE> rgb = CaptureScreen(dialog);
    const int cx = dialog.right - dialog.left;
    const int cy = dialog.bottom - dialog.top;
    if (rgb.empty() || !WritePpm(pszFile, cx, cy, rgb))
    {
        std::printf("picture: none (error %lu)\n", GetLastError());
        return 1;
    }
    std::printf("picture: %d %d\n", cx, cy);
    PrintRect("list", ScreenRectOfClient(hList), origin);
    const HWND hHeader = reinterpret_cast<HWND>(SendMessageA(hList, LVM_GETHEADER, 0, 0));
    PrintRect("header", ScreenRectOfWindow(hHeader), origin);
    RECT rect;
    for (int nColumn = 0; RemoteRect(hHeader, HDM_GETITEMRECT, static_cast<WPARAM>(nColumn), 0, buffer, rect);
         ++nColumn)
    {
        const std::string label = "column " + std::to_string(nColumn);
        PrintRect(label.c_str(), rect, origin);
    }
    // Where the first row is drawn and how high a row is; none in a list that
    // holds no row.
    if (RemoteRect(hList, LVM_GETITEMRECT, 0, LVIR_BOUNDS, buffer, rect))
        PrintRect("row 0", rect, origin);
    else
        std::printf("row 0: none\n");
    std::printf("rows per page: %ld\n", static_cast<long>(SendMessageA(hList, LVM_GETCOUNTPERPAGE, 0, 0)));
    PrintRect("check box", ScreenRectOfWindow(GetDlgItem(hDlg, kCheckBoxId)), origin);
    return 0;
}

int PrintMarker(const char* pszExe)
{
    const ModuleOwner module(LoadLibraryExA(pszExe, NULL, LOAD_LIBRARY_AS_DATAFILE));
    char szText[kTextSize] = {};
    if (module == nullptr || LoadStringA(module.get(), IDS_UNREADABLE_VALUE, szText, sizeof(szText)) <= 0)
    {
        std::fprintf(stderr, "no string %d in %s (error %lu)\n", IDS_UNREADABLE_VALUE, pszExe, GetLastError());
        return 1;
    }
    std::printf("%s\n", szText);
    return 0;
}
}

int main(int argc, char** argv)
{
    std::printf("started\n");
    std::fflush(stdout);
    if (argc == 2 && std::strcmp(argv[1], "dialog") == 0)
        return PrintDialog();
    if (argc == 3 && std::strcmp(argv[1], "value") == 0)
        return PrintValue(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "values") == 0)
        return PrintValues();
    if (argc == 3 && std::strcmp(argv[1], "screen") == 0)
        return PrintScreen(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "marker") == 0)
        return PrintMarker(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "run") == 0)
        return RunProgram(argc - 2, argv + 2);
    if (argc == 2 && std::strcmp(argv[1], "windows") == 0)
        return PrintWindows();
    if (argc == 3 && std::strcmp(argv[1], "children") == 0)
        return PrintChildren(std::strtoul(argv[2], NULL, 10));
    if (argc == 3 && std::strcmp(argv[1], "end") == 0)
        return EndProcess(std::strtoul(argv[2], NULL, 10));
    if (argc == 2 && std::strcmp(argv[1], "hold") == 0)
        return HoldDesktop();
    std::fprintf(stderr, "usage: probe dialog | probe value NAME | probe values | probe screen FILE | probe marker EXE\n"
                         "       probe run EXE [ARGS...] | probe windows | probe children PID | probe end PID | probe hold\n");
    return 2;
}
