#pragma once

// Dialog templates
#define IDD_MAIN                  102

// Controls (IDOK 1 is "&Set", IDCANCEL 2 is "&Quit")
#define IDC_ALLOW_SELECTION       1001
#define IDC_DEBUGGER_LIST         1002

// Icons
#define IDR_MAINFRAME             128

// Strings
#define IDS_AEDEBUG_KEY           1
#define IDS_VALUE_AUTO            2
#define IDS_VALUE_HOTKEY          3
#define IDS_VALUE_DEBUGGER        4
#define IDS_COLUMN_DEBUGGER       5
#define IDS_COLUMN_COMMAND_LINE   6
#define IDS_VALUE_PREVIOUS        7
#define IDS_UNREADABLE_VALUE      8
// Help text of the main dialog: F1 asks for the help context
// HID_BASE_RESOURCE + IDD_MAIN, and help shows the string of that dialog's id.
#define IDS_HELP_MAIN             IDD_MAIN
