#include "AeDebugDialog.h"

#include "aedebug/AeDebugDlg.h"
#include "registry/RegistryKey.h"
#include "res/resource.h"

#include <algorithm>

HWND List(HWND hDlg)
{
    return ::GetDlgItem(hDlg, IDC_DEBUGGER_LIST);
}

bool IsChecked(HWND hDlg)
{
    return ::SendDlgItemMessageA(hDlg, IDC_ALLOW_SELECTION, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void SetChecked(HWND hDlg, bool bChecked)
{
    ::SendDlgItemMessageA(hDlg, IDC_ALLOW_SELECTION, BM_SETCHECK, bChecked ? BST_CHECKED : BST_UNCHECKED, 0);
}

std::vector<std::string> PressSetTelling(HWND hDlg)
{
    // SendMessage does not return until the dialog has handled the click, and a message box it
    // opens holds that up. So the click goes out on a thread of its own while this one finds the
    // boxes on the dialog's thread and closes them.
    return CloseMessageBoxesDuring(::GetWindowThreadProcessId(hDlg, NULL), [&] {
        ::SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(hDlg, IDOK)));
    });
}

void PressSet(HWND hDlg)
{
    EXPECT_EQ(PressSetTelling(hDlg), std::vector<std::string>()) << "Set told of something it could not do";
}

int FindRow(const std::vector<ListRow>& rows, const std::string& name)
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].name == name)
            return static_cast<int>(i);
    return -1;
}

int FindRow(HWND hDlg, const std::string& name)
{
    return FindRow(ListRows(List(hDlg)), name);
}

int RowOf(HWND hDlg, const std::string& name)
{
    const int nRow = FindRow(hDlg, name);
    if (nRow < 0)
        ADD_FAILURE() << "no row named " << name;
    return nRow;
}

void SelectByName(HWND hDlg, const std::string& name)
{
    const int nRow = RowOf(hDlg, name);
    // LVM_SETITEMSTATE takes index -1 for every item, so a missing row must not reach SelectRow.
    if (nRow >= 0)
        SelectRow(List(hDlg), nRow);
}

std::string CommandLineOf(HWND hDlg, const std::string& name)
{
    // Read once, so that the index and the text come from the same state of the list.
    const std::vector<ListRow> rows = ListRows(List(hDlg));
    const int nRow = FindRow(rows, name);
    if (nRow < 0)
    {
        ADD_FAILURE() << "no row named " << name;
        return std::string();
    }
    return rows[static_cast<size_t>(nRow)].commandLine;
}

std::string UnreadableMarker()
{
    return ProgramText(IDS_UNREADABLE_VALUE);
}

namespace
{
std::string WithInserts(std::string text, const std::string& insert, const std::string& insert2,
                        const std::string& insert3)
{
    for (const auto& [mark, with] :
         { std::pair<std::string, std::string>{ "%1", insert }, { "%2", insert2 }, { "%3", insert3 } })
    {
        for (size_t at = 0; (at = text.find(mark, at)) != std::string::npos; at += with.size())
            text.replace(at, 2, with);
    }
    return text;
}

std::string Utf8(const std::wstring& text)
{
    std::string utf8(text.size() * 3 + 1, '\0');
    utf8.resize(static_cast<size_t>(::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                                          &utf8[0], static_cast<int>(utf8.size()), NULL, NULL)));
    return utf8;
}

// String nID in UTF-8, from the resources' Unicode as a message box shows it.
std::string ProgramUtf8(UINT nID)
{
    WCHAR szText[2048] = {};
    if (::LoadStringW(::GetModuleHandleA(NULL), nID, szText, sizeof szText / sizeof szText[0]) <= 0)
        ADD_FAILURE() << "no string " << nID;
    return Utf8(szText);
}
}

std::string ProgramText(UINT nID, const std::string& insert, const std::string& insert2, const std::string& insert3)
{
    // Read from the resources directly, not through the code under test.
    char szFormat[2048] = {};
    if (::LoadStringA(::GetModuleHandleA(NULL), nID, szFormat, sizeof szFormat) <= 0)
        ADD_FAILURE() << "no string " << nID;
    return WithInserts(szFormat, insert, insert2, insert3);
}

std::string Hex(const std::vector<BYTE>& bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (const BYTE b : bytes)
    {
        if (!hex.empty())
            hex += ' ';
        // The high four bits give the first digit and the low four the second: 0x0A and 0xFF
        // become "0A FF".
        hex += kDigits[b >> 4];
        hex += kDigits[b & 0x0F];
    }
    return hex;
}

std::string WindowsText(DWORD dwError)
{
    WCHAR szText[1024] = {};
    ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, dwError, 0, szText,
                     sizeof szText / sizeof szText[0], NULL);
    std::wstring text = szText;
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.pop_back();
    if (text.empty())
        ADD_FAILURE() << "Windows has no text for error " << dwError;
    return Utf8(text);
}

std::string Reason(DWORD dwError)
{
    if (dwError == kOutOfMemory)
        return ProgramUtf8(IDS_OUT_OF_MEMORY);
    if (dwError == kKeptChanging)
        return ProgramUtf8(IDS_KEPT_CHANGING);
    return WindowsText(dwError);
}

std::string Told(UINT nID, const std::string& insert, DWORD dwError, const std::string& insert2,
                 const std::string& insert3)
{
    std::string text = WithInserts(ProgramUtf8(nID), insert, insert2, insert3);
    if (dwError != ERROR_SUCCESS)
        text += "\n" + Reason(dwError);
    return text;
}

std::vector<ListRow> ExpectedRows(const TestKey& key, const std::map<std::string, std::string>& shown)
{
    std::vector<ListRow> rows;
    for (const auto& [name, value] : key.Values())
    {
        // Registry names do not depend on case, so "AUTO" is left out as well. The lookup in shown
        // does depend on it.
        if (name.empty() || _stricmp(name.c_str(), "Auto") == 0 || _stricmp(name.c_str(), "UserDebuggerHotKey") == 0)
            continue;
        const auto it = shown.find(name);
        // The text up to its first zero byte, if it has one.
        const auto zero = std::find(value.data.begin(), value.data.end(), 0);
        rows.push_back({ name, it != shown.end() ? it->second : std::string(value.data.begin(), zero) });
    }
    return rows;
}

INT_PTR AeDebugDialogTest::Run(const std::function<void(HWND)>& steps, std::vector<std::string>* pStartMessages)
{
    CAeDebugDlg dlg;
    return RunDialog(dlg, steps, pStartMessages);
}
