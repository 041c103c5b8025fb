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
// "&Set", as its click delivers it; returns once the dialog has handled it.
void PressSet(HWND hDlg);
// The index of the row named name, or -1.
int FindRow(const std::vector<ListRow>& rows, const std::string& name);
int FindRow(HWND hDlg, const std::string& name);
// The same, and a test failure when there is no such row.
int RowOf(HWND hDlg, const std::string& name);
void SelectByName(HWND hDlg, const std::string& name);
// The command line that the row named name shows; empty, and a test
// failure, when there is no such row.
std::string ShownCommandLine(HWND hDlg, const std::string& name);

// The text that rows show for a value that cannot be read whole as text.
std::string UnreadableMarker();

// The rows the listing must show for what the key holds: every named value
// but "Auto" and "UserDebuggerHotKey", in the registry's order; shown
// replaces the text of the rows it names.
std::vector<ListRow> ExpectedRows(const TestKey& key, const std::map<std::string, std::string>& shown = {});

// The real AeDebug key, emptied for each test and put back afterwards, and
// the main dialog run on it.
class AeDebugDialogTest : public ::testing::Test
{
protected:
    INT_PTR Run(const std::function<void(HWND)>& steps);

    AeDebugKey m_key;
};
