#pragma once

#include "framework/Dialog.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Runs a dialog modally on this thread, as the program does, while a second
// thread drives it like a user: steps run there once the dialog is visible.
// If the steps leave the dialog open, the driver cancels it. Answers what
// DoModal answered.
INT_PTR RunDialog(CDialog& dlg, const std::function<void(HWND hDlg)>& steps);
// The same for any call that runs a dialog modally on this thread.
INT_PTR RunModal(const std::function<INT_PTR()>& modal, const std::function<void(HWND hDlg)>& steps);

// The visible dialog-class windows of a thread other than hExcept.
HWND FindThreadDialog(DWORD dwThreadId, HWND hExcept = NULL);

// Waits up to the timeout for pred; true when it came true.
bool WaitFor(const std::function<bool()>& pred, DWORD dwTimeoutMs = 10000);

struct ListRow
{
    std::string name;
    std::string commandLine;
    bool operator==(const ListRow& other) const { return name == other.name && commandLine == other.commandLine; }
};
std::ostream& operator<<(std::ostream& os, const ListRow& row);

std::vector<ListRow> ListRows(HWND hList);
void SelectRow(HWND hList, int nRow);
// The selected rows' indices.
std::vector<int> SelectedRows(HWND hList);
std::string WindowText(HWND hWnd);
