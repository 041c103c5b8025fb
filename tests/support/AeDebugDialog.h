#pragma once

#include "DialogDriver.h"
#include "Registry.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Driving the main dialog as a user would, from the driver thread.
HWND List(HWND hDlg);
bool IsChecked(HWND hDlg);
void SetChecked(HWND hDlg, bool bChecked);
// "&Set", as its click delivers it; returns once the dialog has handled it,
// having closed the message boxes it showed meanwhile. PressSetTelling
// answers their texts; PressSet expects none.
std::vector<std::string> PressSetTelling(HWND hDlg);
void PressSet(HWND hDlg);
// The index of the row named name, or -1.
int FindRow(const std::vector<ListRow>& rows, const std::string& name);
int FindRow(HWND hDlg, const std::string& name);
// The same, and a test failure when there is no such row.
int RowOf(HWND hDlg, const std::string& name);
void SelectByName(HWND hDlg, const std::string& name);
// The command line that the row named name shows; a test failure, and the
// empty text, when there is no such row.
std::string CommandLineOf(HWND hDlg, const std::string& name);

// The text that rows show for a value that cannot be read whole as text.
std::string UnreadableMarker();
// String nID of the program's string table, its %1 replaced by insert, its
// %2 by insert2 and its %3 by insert3.
std::string ProgramText(UINT nID, const std::string& insert = "", const std::string& insert2 = "",
                        const std::string& insert3 = "");
// Bytes as the program shows data that are not text: hexadecimal in
// capitals, a space between two.
std::string Hex(const std::vector<BYTE>& bytes);
// Windows' own words for an error, without their line end, in UTF-8 as a
// message box shows them.
std::string WindowsText(DWORD dwError);
// The reason a message gives for dwError, in UTF-8: Windows' words, or the
// program's for a reason of its own (kOutOfMemory, kKeptChanging).
std::string Reason(DWORD dwError);
// What a message box of the program says of one thing that it could not do,
// in UTF-8 as MessageBoxText reads it, whatever the code page: string nID
// with insert for its %1 (insert2, insert3 for %2, %3), which are UTF-8
// too, and, on the line under it, the reason for dwError unless that is
// ERROR_SUCCESS. A box that tells several things has a paragraph for each, a
// blank line between them.
std::string Told(UINT nID, const std::string& insert = "", DWORD dwError = ERROR_SUCCESS,
                 const std::string& insert2 = "", const std::string& insert3 = "");
using Messages = std::vector<std::string>;

// The rows the listing must show for what the key holds: every named value
// but "Auto" and "UserDebuggerHotKey", in the registry's order; shown
// replaces the text of the rows it names.
std::vector<ListRow> ExpectedRows(const TestKey& key, const std::map<std::string, std::string>& shown = {});

// The real AeDebug key, emptied for each test and put back afterwards, and
// the main dialog run on it.
class AeDebugDialogTest : public ::testing::Test
{
protected:
    // Message boxes that show while the dialog opens are closed and go to
    // pStartMessages; without it they fail the test.
    INT_PTR Run(const std::function<void(HWND)>& steps, std::vector<std::string>* pStartMessages = NULL);

    AeDebugKey m_key;
};
