#pragma once

#include "TimeScale.h"
#include "framework/Dialog.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Runs a dialog modally on this thread, as the program does, while a second
// thread drives it like a user: steps run there once the dialog is visible.
// If the steps leave the dialog open, the driver cancels it. Answers what
// DoModal answered. A message box that shows before the dialog does is
// closed, and its text added to pStartMessages; without pStartMessages it
// fails the test.
INT_PTR RunDialog(CDialog& dlg, const std::function<void(HWND hDlg)>& steps,
                  std::vector<std::string>* pStartMessages = NULL);
// The same for any call that runs a dialog modally on this thread.
INT_PTR RunModal(const std::function<INT_PTR()>& modal, const std::function<void(HWND hDlg)>& steps,
                 std::vector<std::string>* pStartMessages = NULL);

// A visible dialog-class window of a thread, other than hExcept, that is not
// a message box.
HWND FindThreadDialog(DWORD dwThreadId, HWND hExcept = NULL);
// A visible message box of a thread: a dialog-class window that a dialog owns.
HWND FindMessageBox(DWORD dwThreadId);
// The text of a message box, as UTF-8: whole, whatever the ANSI code page lacks.
std::string MessageBoxText(HWND hBox);
// Closes a message box as Enter does, and waits until it has gone; answers
// its text.
std::string CloseMessageBox(HWND hBox);
// Runs action on a thread of its own, and meanwhile closes each message box
// that dwThreadId shows, until action has returned; answers their texts.
std::vector<std::string> CloseMessageBoxesDuring(DWORD dwThreadId, const std::function<void()>& action);

// Waits up to the timeout, Scaled, for pred; true when it came true.
bool WaitFor(const std::function<bool()>& pred, DWORD dwTimeoutMs = 10000);
// Posts a marker to hWnd after what was posted to it before, and waits until
// its thread's message loop has taken the marker: a loop takes a message
// once it has handled the ones before. True when it was taken in time.
bool WaitUntilHandled(HWND hWnd);
// The same, and runs fn on that thread when the marker is taken: there the
// thread's windows answer their messages at once, where from another thread
// each message waits for the thread to take it.
bool OnWindowThread(HWND hWnd, const std::function<void()>& fn);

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
