// Reads what a user of Vantrel would see, from outside the program:
//   probe dialog       the visible top-level dialog captioned "Vantrel": the
//                      control with the focus, the check box, the buttons, the
//                      list's columns and rows with their selection, and the
//                      first line of a message box of its program, shown or
//                      about to be
//   probe value NAME   one value of the AeDebug key: its type, its size in
//                      bytes and its text up to the first zero byte
//   probe values       every value of the AeDebug key in the registry's order,
//                      "NAME<TAB>TYPE<TAB>DATA" as reg query shows them
//   probe set NAME TYPE DATA  writes one value of the AeDebug key, as reg add
//                      does: REG_SZ and REG_EXPAND_SZ text with its zero
//                      byte, a REG_DWORD number, REG_BINARY bytes in hex
//   probe delete NAME  deletes one value of the AeDebug key; "probe clear"
//                      deletes all of them, the unnamed one too
//   probe screen FILE  what the screen shows of that dialog, as a binary PPM
//                      picture in FILE, and where in the picture the list,
//                      its columns, its first row and the check box are
//   probe marker EXE   the text that program shows for a value it cannot show
//   probe shown        the X windows of that dialog, once shown, and of a
//                      visible message box of its program, whether the
//                      dialog shows or not yet: "dialog: ID" and "box: ID",
//                      or none
//   probe foreground   the window that Windows gives the keyboard to, the
//                      foreground window: "foreground: ID", its X window, or
//                      "foreground: none"
//   probe box [FILE]   that message box: caption, owner, buttons, the icon
//                      it draws, its text a line at a time; with FILE, also a
//                      binary PPM picture of it and where its text is drawn
//   probe asking PID   a visible top-level window of process PID, which a
//                      crashed program shows only when Windows asks the
//                      user before it starts the debugger: "asking: ID" and
//                      its caption, ID its X window, or "asking: none"
//   probe string EXE NAME  string NAME (as res/resource.h names it) of that
//                      program's string table
//   probe error CODE   Windows' text for an error code, without its line end
//   probe dacl [SDDL]  the AeDebug key's DACL in SDDL; with SDDL, sets it
// and the commands of ProbeProcesses.h. Every line is "key: value" (string,
// error and dacl print the text alone); rows are
// "row N: NAME<TAB>COMMAND LINE<TAB>STATE". The first line is always
// "started": a probe that Wine failed to start says nothing.
//
//   probe serve        runs the commands above (but run and hold) as they
//                      come on standard input, one a line: a file for what
//                      the command prints, one for what it says on standard
//                      error, the command and its arguments, separated by
//                      tabs; after each, a line "done: N" with what the
//                      command answered. Starting a Windows program costs
//                      seconds in an emulated machine, a command of a
//                      running probe almost nothing.
#include "Owned.h"
#include "ProbeProcesses.h"
#include "res/resource.h"

#include <windows.h>
#include <commctrl.h>

#include <sddl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <io.h>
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

KeyOwner OpenAeDebugKey(REGSAM samDesired = KEY_QUERY_VALUE)
{
    HKEY hKey = NULL;
    const LONG nResult = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAeDebugKey, 0, samDesired, &hKey);
    SetLastError(static_cast<DWORD>(nResult));
    if (nResult != ERROR_SUCCESS)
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

// A value's data as reg query shows them: text as it is, a REG_DWORD in
// hexadecimal, a REG_MULTI_SZ with "\0" between its strings, other types
// as their bytes in hexadecimal.
std::string DataAsReg(DWORD dwType, const BYTE* pData, DWORD cbData)
{
    const char* pszData = reinterpret_cast<const char*>(pData);
    if (dwType == REG_SZ || dwType == REG_EXPAND_SZ)
        return std::string(pszData, strnlen(pszData, cbData));
    char szNumber[16];
    if (dwType == REG_DWORD && cbData == sizeof(DWORD))
    {
        std::snprintf(szNumber, sizeof szNumber, "0x%lx", *reinterpret_cast<const DWORD*>(pData));
        return szNumber;
    }
    std::string text;
    if (dwType == REG_MULTI_SZ)
    {
        for (DWORD i = 0; i < cbData && pData[i] != 0; i += static_cast<DWORD>(strnlen(pszData + i, cbData - i)) + 1)
            text += (text.empty() ? "" : "\\0") + std::string(pszData + i, strnlen(pszData + i, cbData - i));
        return text;
    }
    for (DWORD i = 0; i < cbData; ++i)
    {
        std::snprintf(szNumber, sizeof szNumber, "%02X", pData[i]);
        text += szNumber;
    }
    return text;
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
        std::printf("%s\t%s\t%s\n", name.data(), TypeName(dwType), DataAsReg(dwType, data.data(), cbData).c_str());
    }
}

// Writes one value of the key as reg add writes it.
int SetValue(const char* pszName, const char* pszType, const char* pszData)
{
    const std::string type = pszType;
    std::vector<BYTE> data;
    DWORD dwType = REG_NONE;
    if (type == "REG_SZ" || type == "REG_EXPAND_SZ")
    {
        dwType = type == "REG_SZ" ? REG_SZ : REG_EXPAND_SZ;
        data.assign(pszData, pszData + std::strlen(pszData) + 1);
    }
    else if (type == "REG_DWORD")
    {
        dwType = REG_DWORD;
        const DWORD dwValue = std::strtoul(pszData, NULL, 0);
        data.assign(reinterpret_cast<const BYTE*>(&dwValue), reinterpret_cast<const BYTE*>(&dwValue) + sizeof dwValue);
    }
    else if (type == "REG_BINARY" && std::strlen(pszData) % 2 == 0)
    {
        dwType = REG_BINARY;
        for (const char* p = pszData; *p != '\0'; p += 2)
            data.push_back(static_cast<BYTE>(std::strtoul(std::string(p, 2).c_str(), NULL, 16)));
    }
    else
    {
        std::fprintf(stderr, "cannot write %s data \"%s\"\n", pszType, pszData);
        return 2;
    }
    const KeyOwner key = OpenAeDebugKey(KEY_SET_VALUE);
    const LONG nResult = key ? RegSetValueExA(key.get(), pszName, 0, dwType, data.data(), static_cast<DWORD>(data.size()))
                             : static_cast<LONG>(GetLastError());
    if (nResult != ERROR_SUCCESS)
    {
        std::fprintf(stderr, "cannot write %s (error %ld)\n", pszName, nResult);
        return 1;
    }
    return 0;
}

// Deletes one value, or with no name every value of the key.
int DeleteValues(const char* pszName)
{
    const KeyOwner key = OpenAeDebugKey(KEY_QUERY_VALUE | KEY_SET_VALUE);
    if (!key)
    {
        std::fprintf(stderr, "cannot open %s (error %lu)\n", kAeDebugKey, GetLastError());
        return 1;
    }
    if (pszName != NULL)
        return RegDeleteValueA(key.get(), pszName) == ERROR_SUCCESS ? 0 : 1;
    // Deleting shifts the indices: the first value, until there is none. By
    // the names as the registry keeps them: a name that the ANSI code page
    // lacks names no value in the ANSI functions.
    for (;;)
    {
        WCHAR szName[16384];
        DWORD cchName = sizeof szName / sizeof szName[0];
        const LONG nResult = RegEnumValueW(key.get(), 0, szName, &cchName, NULL, NULL, NULL, NULL);
        if (nResult == ERROR_NO_MORE_ITEMS)
            break;
        if (nResult != ERROR_SUCCESS || RegDeleteValueW(key.get(), szName) != ERROR_SUCCESS)
        {
            std::fprintf(stderr, "cannot delete the values of %s (error %ld)\n", kAeDebugKey, nResult);
            return 1;
        }
    }
    RegDeleteValueA(key.get(), "");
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

DWORD ProcessOf(HWND hWnd)
{
    DWORD dwPid = 0;
    GetWindowThreadProcessId(hWnd, &dwPid);
    return dwPid;
}

bool IsDialogWindow(HWND hWnd)
{
    char szClass[32] = {};
    return hWnd != NULL && GetClassNameA(hWnd, szClass, sizeof(szClass)) > 0 && std::strcmp(szClass, "#32770") == 0;
}

// The top-level dialog captioned "Vantrel" that holds the list, and another
// top-level dialog of its program, a message box, each shown or not yet: the
// program's message boxes have the same caption, so only the list tells the
// two apart.
struct VantrelWindows
{
    HWND hDlg = NULL;
    HWND hBox = NULL;

    static BOOL CALLBACK FindDialog(HWND hWnd, LPARAM lParam)
    {
        VantrelWindows* pFound = reinterpret_cast<VantrelWindows*>(lParam);
        if (!IsDialogWindow(hWnd) || GetDlgItem(hWnd, kListId) == NULL || WindowText(hWnd) != "Vantrel")
            return TRUE;
        pFound->hDlg = hWnd;
        return FALSE;
    }
    static BOOL CALLBACK FindBox(HWND hWnd, LPARAM lParam)
    {
        VantrelWindows* pFound = reinterpret_cast<VantrelWindows*>(lParam);
        if (hWnd == pFound->hDlg || !IsDialogWindow(hWnd) || ProcessOf(hWnd) != ProcessOf(pFound->hDlg))
            return TRUE;
        pFound->hBox = hWnd;
        return FALSE;
    }
    HWND ShownDialog() const { return hDlg != NULL && IsWindowVisible(hDlg) ? hDlg : NULL; }
    HWND ShownBox() const { return hBox != NULL && IsWindowVisible(hBox) ? hBox : NULL; }
};

VantrelWindows FindVantrelWindows()
{
    VantrelWindows found;
    EnumWindows(&VantrelWindows::FindDialog, reinterpret_cast<LPARAM>(&found));
    if (found.hDlg != NULL)
        EnumWindows(&VantrelWindows::FindBox, reinterpret_cast<LPARAM>(&found));
    return found;
}

// The X window that Wine's X11 driver shows a top-level window in, as
// xdotool numbers it: the driver keeps it in a property of the window.
std::string XWindow(HWND hWnd)
{
    const ULONG_PTR nWindow = reinterpret_cast<ULONG_PTR>(GetPropA(hWnd, "__wine_x11_whole_window"));
    return nWindow != 0 ? std::to_string(nWindow) : "none";
}

int PrintAsking(DWORD dwProcessId)
{
    struct Found
    {
        DWORD dwProcessId;
        HWND hWnd;
        static BOOL CALLBACK Visit(HWND hWnd, LPARAM lParam)
        {
            Found* pFound = reinterpret_cast<Found*>(lParam);
            if (!IsWindowVisible(hWnd) || ProcessOf(hWnd) != pFound->dwProcessId)
                return TRUE;
            pFound->hWnd = hWnd;
            return FALSE;
        }
    } found{ dwProcessId, NULL };
    EnumWindows(&Found::Visit, reinterpret_cast<LPARAM>(&found));
    if (found.hWnd == NULL)
        std::printf("asking: none\n");
    else
        std::printf("asking: %s %s\n", XWindow(found.hWnd).c_str(), WindowText(found.hWnd).c_str());
    return 0;
}

int PrintShown()
{
    const VantrelWindows found = FindVantrelWindows();
    const HWND hDlg = found.ShownDialog();
    std::printf("dialog: %s\n", hDlg != NULL ? XWindow(hDlg).c_str() : "none");
    std::printf("box: %s\n", found.ShownBox() != NULL ? XWindow(found.hBox).c_str() : "none");
    return 0;
}

int PrintForeground()
{
    const HWND hWnd = GetForegroundWindow();
    std::printf("foreground: %s\n", hWnd != NULL ? XWindow(hWnd).c_str() : "none");
    return 0;
}

// The text of a message box: the static control that holds it.
std::string MessageBoxText(HWND hBox)
{
    const HWND hText = GetDlgItem(hBox, kMessageBoxTextId);
    std::vector<char> text(static_cast<size_t>(GetWindowTextLengthA(hText)) + 1, 0);
    GetWindowTextA(hText, text.data(), static_cast<int>(text.size()));
    return text.data();
}

int PrintDialog()
{
    const VantrelWindows found = FindVantrelWindows();
    const HWND hDlg = found.ShownDialog();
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
    // Looked for once the dialog has answered a message: one that a key press
    // shows is made before the dialog answers. The first line is enough to
    // tell one message box from another.
    const HWND hBox = FindVantrelWindows().hBox;
    const std::string box = hBox != NULL ? MessageBoxText(hBox) : "none";
    std::printf("box: %s\n", box.substr(0, box.find('\n')).c_str());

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
        m_pBits = static_cast<BYTE*>(pBits);
        m_nPixels = static_cast<size_t>(cx) * cy;
    }
    ~DibSection()
    {
        if (m_hBitmap != NULL)
            DeleteObject(m_hBitmap);
    }
    DibSection(const DibSection&) = delete;
    DibSection& operator=(const DibSection&) = delete;

    HBITMAP Get() const { return m_hBitmap; }

    // Every pixel the colour of the RGB pixel pRgb.
    void Fill(const BYTE* pRgb)
    {
        for (BYTE* pPixel = m_pBits; pPixel < m_pBits + m_nPixels * 4; pPixel += 4)
        {
            pPixel[0] = pRgb[2];
            pPixel[1] = pRgb[1];
            pPixel[2] = pRgb[0];
        }
    }
    // The pixels as RGB, row after row from the top.
    std::vector<BYTE> Rgb() const
    {
        std::vector<BYTE> rgb;
        rgb.reserve(m_nPixels * 3);
        for (size_t i = 0; i < m_nPixels; ++i)
            rgb.insert(rgb.end(), { m_pBits[i * 4 + 2], m_pBits[i * 4 + 1], m_pBits[i * 4] });
        return rgb;
    }

private:
    HBITMAP m_hBitmap;
    BYTE* m_pBits;
    size_t m_nPixels;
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
    return dib.Rgb();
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
    const HWND hDlg = FindVantrelWindows().ShownDialog();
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

// The visible child windows of a class, in the order of their ids.
std::vector<HWND> VisibleChildren(HWND hParent, const char* pszClass)
{
    struct Found
    {
        const char* pszClass;
        std::vector<HWND> children;
        static BOOL CALLBACK Visit(HWND hWnd, LPARAM lParam)
        {
            Found* pFound = reinterpret_cast<Found*>(lParam);
            char szClass[32] = {};
            if (IsWindowVisible(hWnd) && GetClassNameA(hWnd, szClass, sizeof(szClass)) > 0 &&
                lstrcmpiA(szClass, pFound->pszClass) == 0)
                pFound->children.push_back(hWnd);
            return TRUE;
        }
    } found{ pszClass, {} };
    EnumChildWindows(hParent, &Found::Visit, reinterpret_cast<LPARAM>(&found));
    std::sort(found.children.begin(), found.children.end(),
              [](HWND hA, HWND hB) { return GetDlgCtrlID(hA) < GetDlgCtrlID(hB); });
    return found.children;
}

// How many pixels of two RGB pictures of the same size differ as ink differs
// from paper.
size_t DifferingPixels(const std::vector<BYTE>& a, const std::vector<BYTE>& b)
{
    const int kInk = 48;
    size_t nDiffering = 0;
    for (size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3)
    {
        if (std::abs(a[i] - b[i]) > kInk || std::abs(a[i + 1] - b[i + 1]) > kInk ||
            std::abs(a[i + 2] - b[i + 2]) > kInk)
            ++nDiffering;
    }
    return nDiffering;
}

// An icon drawn at cx by cy on the colour of the RGB pixel pBackground.
std::vector<BYTE> DrawnIcon(HICON hIcon, int cx, int cy, const BYTE* pBackground)
{
    const ScreenDCOwner screen(GetDC(NULL));
    const MemoryDCOwner memory(screen ? CreateCompatibleDC(screen.get()) : NULL);
    DibSection dib(screen.get(), cx, cy);
    if (!memory || dib.Get() == NULL || hIcon == NULL)
        return {};
    dib.Fill(pBackground);
    {
        const SelectedBitmap selected(memory.get(), dib.Get());
        if (!DrawIconEx(memory.get(), 0, 0, hIcon, cx, cy, 0, NULL, DI_NORMAL))
            return {};
    }
    GdiFlush();
    return dib.Rgb();
}

// Which of the system's icons a message box shows, told from the screen as a
// person tells it: each is drawn beside, on the same background, and the one
// whose pixels match those on the screen is named.
std::string ShownIcon(HWND hBox)
{
    HWND hIcon = NULL;
    for (HWND hStatic : VisibleChildren(hBox, "Static"))
    {
        if ((GetWindowLongPtrA(hStatic, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
            hIcon = hStatic;
    }
    if (hIcon == NULL)
        return "none";
    const RECT rect = ScreenRectOfWindow(hIcon);
    const int cx = rect.right - rect.left;
    const int cy = rect.bottom - rect.top;
    const std::vector<BYTE> shown = CaptureScreen(rect);
    if (shown.empty())
        return "unreadable";
    static const struct
    {
        LPCSTR pszId;
        const char* pszName;
    } kIcons[] = {
        { IDI_HAND, "error" },
        { IDI_QUESTION, "question" },
        { IDI_EXCLAMATION, "warning" },
        { IDI_ASTERISK, "information" },
    };
    // The system's icons leave their corners clear: the top left pixel on the
    // screen is the background.
    std::string closest;
    size_t nClosest = shown.size();
    for (const auto& icon : kIcons)
    {
        const std::vector<BYTE> drawn = DrawnIcon(LoadIconA(NULL, icon.pszId), cx, cy, shown.data());
        const size_t nDiffering = drawn.empty() ? shown.size() : DifferingPixels(shown, drawn);
        if (nDiffering < nClosest)
        {
            closest = icon.pszName;
            nClosest = nDiffering;
        }
    }
    // Edges blended with another background may differ by a few pixels.
    if (nClosest * 50 > static_cast<size_t>(cx) * cy)
        return "unrecognised (closest " + closest + ", " + std::to_string(nClosest) + " pixels differ)";
    return closest;
}

// One "text: LINE" for each line of the text; a carriage return shows as \r.
void PrintTextLines(const std::string& text)
{
    size_t nStart = 0;
    for (;;)
    {
        const size_t nEnd = text.find('\n', nStart);
        std::string line = text.substr(nStart, nEnd == std::string::npos ? std::string::npos : nEnd - nStart);
        for (size_t nAt = 0; (nAt = line.find('\r', nAt)) != std::string::npos; nAt += 2)
            line.replace(nAt, 1, "\\r");
        std::printf("text: %s\n", line.c_str());
        if (nEnd == std::string::npos)
            return;
        nStart = nEnd + 1;
    }
}

int PrintBoxPicture(HWND hBox, const char* pszFile)
{
    const RECT box = ScreenRectOfWindow(hBox);
    const std::vector<BYTE> rgb = CaptureScreen(box);
    const int cx = box.right - box.left;
    const int cy = box.bottom - box.top;
    if (rgb.empty() || !WritePpm(pszFile, cx, cy, rgb))
    {
        std::printf("picture: none (error %lu)\n", GetLastError());
        return 1;
    }
    std::printf("picture: %d %d\n", cx, cy);
    PrintRect("text area", ScreenRectOfWindow(GetDlgItem(hBox, kMessageBoxTextId)), { box.left, box.top });
    return 0;
}

// Nothing here makes the box paint: the picture is what it drew by itself.
int PrintBox(const char* pszPicture)
{
    const VantrelWindows found = FindVantrelWindows();
    const HWND hBox = found.ShownBox();
    if (hBox == NULL)
    {
        std::printf("box: none\n");
        return 0;
    }
    std::printf("box: %s\n", WindowText(hBox).c_str());
    const HWND hOwner = GetWindow(hBox, GW_OWNER);
    if (hOwner == found.hDlg)
        std::printf("owner: the dialog, %s\n", IsWindowVisible(found.hDlg) ? "shown" : "not shown");
    else
        std::printf("owner: %s\n", hOwner != NULL ? "another window" : "none");
    for (HWND hButton : VisibleChildren(hBox, "Button"))
        std::printf("button %d: %s\n", GetDlgCtrlID(hButton), WindowText(hButton).c_str());
    std::printf("icon: %s\n", ShownIcon(hBox).c_str());
    PrintTextLines(MessageBoxText(hBox));
    return pszPicture != NULL ? PrintBoxPicture(hBox, pszPicture) : 0;
}

// The program's strings, by their names in res/resource.h.
#define VANTREL_STRING(name) { #name, name }
const struct
{
    const char* pszName;
    UINT nId;
} kStrings[] = {
    VANTREL_STRING(IDS_AEDEBUG_KEY),          VANTREL_STRING(IDS_UNREADABLE_VALUE),
    VANTREL_STRING(IDS_LIST_NOT_READ),        VANTREL_STRING(IDS_SET_NOT_OPENED),
    VANTREL_STRING(IDS_SET_AUTO_REFUSED),     VANTREL_STRING(IDS_SET_ROW_UNREADABLE),
    VANTREL_STRING(IDS_SET_ACTIVE_UNKNOWN),   VANTREL_STRING(IDS_SET_DEBUGGER_CHANGED),
    VANTREL_STRING(IDS_SET_PREVIOUS_REFUSED), VANTREL_STRING(IDS_SET_DEBUGGER_REFUSED),
    VANTREL_STRING(IDS_SET_NOTHING_CHANGED),  VANTREL_STRING(IDS_HELP_MAIN),
    VANTREL_STRING(IDS_LIST_KEY_MISSING),     VANTREL_STRING(IDS_SET_KEY_MISSING),
    VANTREL_STRING(IDS_LIST_NAME_TOO_LONG),   VANTREL_STRING(IDS_LIST_STOPPED),
    VANTREL_STRING(IDS_LIST_ROW_REFUSED),     VANTREL_STRING(IDS_LIST_NOT_CLEARED),
    VANTREL_STRING(IDS_LIST_AUTO_UNREADABLE), VANTREL_STRING(IDS_SET_DEBUGGER_REFUSED_SAVED),
    VANTREL_STRING(IDS_LIST_AUTO_ODD),        VANTREL_STRING(IDS_LIST_AUTO_TOO_LONG),
    VANTREL_STRING(IDS_SET_DEBUGGER_REFUSED_RESTORED), VANTREL_STRING(IDS_SET_PREVIOUS_LOST),
    VANTREL_STRING(IDS_SET_PREVIOUS_NOT_KEPT), VANTREL_STRING(IDS_SET_NAME_UNREADABLE),
    VANTREL_STRING(IDS_SET_AUTO_CHANGED),     VANTREL_STRING(IDS_SET_LOST_CUT),
    VANTREL_STRING(IDS_OUT_OF_MEMORY),        VANTREL_STRING(IDS_KEPT_CHANGING),
    VANTREL_STRING(IDS_BOX_CHECKED),          VANTREL_STRING(IDS_BOX_CLEAR),
    VANTREL_STRING(IDS_SET_PREVIOUS_LOST_EMPTY),
};
#undef VANTREL_STRING

// A string of the program's string table, read from the file, not through
// the program.
int PrintString(const char* pszExe, UINT nId)
{
    const ModuleOwner module(LoadLibraryExA(pszExe, NULL, LOAD_LIBRARY_AS_DATAFILE));
    std::vector<char> text(4096, 0);
    if (module == nullptr || LoadStringA(module.get(), nId, text.data(), static_cast<int>(text.size())) <= 0)
    {
        std::fprintf(stderr, "no string %u in %s (error %lu)\n", nId, pszExe, GetLastError());
        return 1;
    }
    std::printf("%s\n", text.data());
    return 0;
}

int PrintNamedString(const char* pszExe, const char* pszName)
{
    for (const auto& string : kStrings)
    {
        if (std::strcmp(string.pszName, pszName) == 0)
            return PrintString(pszExe, string.nId);
    }
    std::fprintf(stderr, "no string is named %s\n", pszName);
    return 2;
}

// Windows' own words for an error code, without the line end it puts after them.
int PrintError(const char* pszCode)
{
    char szText[kTextSize] = {};
    DWORD cch = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL,
                               static_cast<DWORD>(std::strtoul(pszCode, NULL, 10)), 0, szText, sizeof(szText), NULL);
    while (cch > 0 && (szText[cch - 1] == '\r' || szText[cch - 1] == '\n' || szText[cch - 1] == ' '))
        szText[--cch] = '\0';
    if (cch == 0)
    {
        std::fprintf(stderr, "Windows has no text for error %s\n", pszCode);
        return 1;
    }
    std::printf("%s\n", szText);
    return 0;
}

using SecurityOwner = Owned<PSECURITY_DESCRIPTOR, &LocalFree>;
using LocalTextOwner = Owned<LPSTR, &LocalFree>;

// The key's DACL in SDDL.
int PrintDacl()
{
    const KeyOwner key = OpenAeDebugKey(READ_CONTROL);
    DWORD cbSecurity = 0;
    if (!key || RegGetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, NULL, &cbSecurity) !=
                    ERROR_INSUFFICIENT_BUFFER)
    {
        std::fprintf(stderr, "cannot read the security of %s (error %lu)\n", kAeDebugKey, GetLastError());
        return 1;
    }
    std::vector<BYTE> security(cbSecurity);
    LPSTR pszSddl = NULL;
    if (RegGetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, security.data(), &cbSecurity) != ERROR_SUCCESS ||
        !ConvertSecurityDescriptorToStringSecurityDescriptorA(security.data(), SDDL_REVISION_1,
                                                              DACL_SECURITY_INFORMATION, &pszSddl, NULL))
    {
        std::fprintf(stderr, "cannot write the security of %s as SDDL\n", kAeDebugKey);
        return 1;
    }
    const LocalTextOwner sddl(pszSddl);
    std::printf("%s\n", sddl.get());
    return 0;
}

// Gives the key the DACL of an SDDL text, as an administrator would.
int SetDacl(const char* pszSddl)
{
    PSECURITY_DESCRIPTOR pSecurity = NULL;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(pszSddl, SDDL_REVISION_1, &pSecurity, NULL))
    {
        std::fprintf(stderr, "not SDDL: %s\n", pszSddl);
        return 2;
    }
    const SecurityOwner security(pSecurity);
    const KeyOwner key = OpenAeDebugKey(WRITE_DAC);
    const LONG nResult =
        key ? RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, security.get()) : static_cast<LONG>(GetLastError());
    if (nResult != ERROR_SUCCESS)
    {
        std::fprintf(stderr, "cannot set the DACL of %s (error %ld)\n", kAeDebugKey, nResult);
        return 1;
    }
    return 0;
}

int PrintMarker(const char* pszExe)
{
    return PrintString(pszExe, IDS_UNREADABLE_VALUE);
}

int Command(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "dialog") == 0)
        return PrintDialog();
    if (argc == 3 && std::strcmp(argv[1], "value") == 0)
        return PrintValue(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "values") == 0)
        return PrintValues();
    if (argc == 5 && std::strcmp(argv[1], "set") == 0)
        return SetValue(argv[2], argv[3], argv[4]);
    if (argc == 3 && std::strcmp(argv[1], "delete") == 0)
        return DeleteValues(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "clear") == 0)
        return DeleteValues(NULL);
    if (argc == 3 && std::strcmp(argv[1], "screen") == 0)
        return PrintScreen(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "marker") == 0)
        return PrintMarker(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "shown") == 0)
        return PrintShown();
    if (argc == 2 && std::strcmp(argv[1], "foreground") == 0)
        return PrintForeground();
    if (argc == 3 && std::strcmp(argv[1], "asking") == 0)
        return PrintAsking(std::strtoul(argv[2], NULL, 10));
    if ((argc == 2 || argc == 3) && std::strcmp(argv[1], "box") == 0)
        return PrintBox(argc == 3 ? argv[2] : NULL);
    if (argc == 4 && std::strcmp(argv[1], "string") == 0)
        return PrintNamedString(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "error") == 0)
        return PrintError(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "dacl") == 0)
        return PrintDacl();
    if (argc == 3 && std::strcmp(argv[1], "dacl") == 0)
        return SetDacl(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "run") == 0)
        return RunProgram(argc - 2, argv + 2);
    if (argc == 2 && std::strcmp(argv[1], "windows") == 0)
        return PrintWindows();
    if (argc == 3 && std::strcmp(argv[1], "children") == 0)
        return PrintChildren(std::strtoul(argv[2], NULL, 10));
    if (argc == 3 && std::strcmp(argv[1], "end") == 0)
        return EndProcess(std::strtoul(argv[2], NULL, 10));
    std::fprintf(stderr, "usage: probe dialog | value NAME | values | set NAME TYPE DATA | delete NAME | clear\n"
                         "       | screen FILE | marker EXE | shown | foreground | asking PID | box [FILE]\n"
                         "       | string EXE NAME | error CODE | dacl [SDDL] | run EXE [ARGS...] | windows\n"
                         "       | children PID | end PID | hold | serve\n");
    return 2;
}

// The commands of standard input, one a line, each followed by "done: N".
int Serve()
{
    // The answers go where standard output went; what each command prints
    // goes to its own file.
    const std::unique_ptr<FILE, int (*)(FILE*)> reply(_fdopen(_dup(_fileno(stdout)), "w"), &std::fclose);
    if (reply == nullptr)
        return 1;
    std::string line;
    char szChunk[4096];
    while (std::fgets(szChunk, sizeof szChunk, stdin) != NULL)
    {
        line += szChunk;
        if (line.back() != '\n')
            continue;
        line.pop_back();
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> fields;
        for (size_t nStart = 0;;)
        {
            const size_t nTab = line.find('\t', nStart);
            fields.push_back(line.substr(nStart, nTab == std::string::npos ? std::string::npos : nTab - nStart));
            if (nTab == std::string::npos)
                break;
            nStart = nTab + 1;
        }
        line.clear();
        int nResult = 2;
        if (fields.size() >= 3 && std::freopen(fields[0].c_str(), "w", stdout) != NULL &&
            std::freopen(fields[1].c_str(), "w", stderr) != NULL)
        {
            std::vector<char*> args = { const_cast<char*>("probe") };
            for (size_t i = 2; i < fields.size(); ++i)
                args.push_back(fields[i].data());
            if (fields[2] == "run" || fields[2] == "hold" || fields[2] == "serve")
                std::fprintf(stderr, "probe serve does not %s\n", fields[2].c_str());
            else
                nResult = Command(static_cast<int>(args.size()), args.data());
            std::fflush(stdout);
            std::fflush(stderr);
        }
        std::fprintf(reply.get(), "done: %d\n", nResult);
        std::fflush(reply.get());
    }
    return 0;
}
}

int main(int argc, char** argv)
{
    std::printf("started\n");
    std::fflush(stdout);
    if (argc == 2 && std::strcmp(argv[1], "serve") == 0)
        return Serve();
    if (argc == 2 && std::strcmp(argv[1], "hold") == 0)
        return HoldDesktop();
    return Command(argc, argv);
}
