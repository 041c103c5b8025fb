#pragma once

#include <windows.h>

// The main dialog of Vantrel written with nothing but the Win32 API: the
// program's own template, the same listing, and no framework. It is the
// yardstick that scripts/bench holds Vantrel against.

enum class BareFill
{
    Naive,     // each row drawn as it is added
    Suspended, // drawing held off during the fill and done once after it
};

// Lists the AeDebug key's debuggers in the dialog's list, replacing any rows
// it holds, and sets the check box from "Auto".
void FillDebuggerList(HWND hDlg, BareFill fill);

// Runs the dialog modally from the template in hInstance; answers the id
// that closed it, or -1.
INT_PTR RunBareDialog(HINSTANCE hInstance, BareFill fill);
