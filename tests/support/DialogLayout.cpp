/*
 * Holds the expected layout of the main dialog as constant data: a table of controls, and the
 * window's own caption, styles and size, which refer to it.
 */
#include "DialogLayout.h"

#include "res/resource.h"

#include <iterator>

namespace
{
// Several statics share the id -1, so an id does not single out a row; the name does.
const DialogControl kControls[] = {
    { "Set button", IDOK, "Button", "&Set", 0, { 202, 145, 42, 14 }, 0x50010001 },
    { "Quit button", IDCANCEL, "Button", "&Quit", 0, { 246, 145, 42, 14 }, 0x50010000 },
    { "list label", -1, "Static", "Registered Debuggers : ", 0, { 4, 3, 196, 8 }, 0x50020000 },
    { "selection check box", IDC_ALLOW_SELECTION, "Button", "Allow selection of debugger before debug", 0,
      { 4, 121, 194, 10 }, 0x50010003 },
    { "two-line note", -1, "Static", nullptr, 0, { 26, 142, 101, 17 }, 0x50020001 },
    { "debugger list", IDC_DEBUGGER_LIST, "SysListView32", "List1", 0, { 3, 13, 285, 104 }, 0x5081000D },
    { "icon", -1, "Static", nullptr, IDR_MAINFRAME, { 2, 136, 20, 20 }, 0x50000803 },
};
}

// std::size keeps the count in step with the table.
const DialogLayout kMainDialog = {
    "Vantrel", 0x90CA00C0, WS_EX_APPWINDOW, { 0, 0, 291, 162 }, kControls, std::size(kControls),
};
