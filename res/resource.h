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
// What the listing and Set tell when they could not do all that was asked.
#define IDS_LIST_NOT_READ         9
#define IDS_SET_NOT_OPENED        10
#define IDS_SET_AUTO_REFUSED      11
#define IDS_SET_ROW_UNREADABLE    12
#define IDS_SET_ACTIVE_UNKNOWN    13
#define IDS_SET_DEBUGGER_CHANGED  14
#define IDS_SET_PREVIOUS_REFUSED  15
#define IDS_SET_DEBUGGER_REFUSED  16
#define IDS_SET_NOTHING_CHANGED   17
#define IDS_LIST_KEY_MISSING      18
#define IDS_SET_KEY_MISSING       19
#define IDS_LIST_NAME_TOO_LONG    20
#define IDS_LIST_STOPPED          21
#define IDS_LIST_ROW_REFUSED      22
#define IDS_LIST_NOT_CLEARED      23
#define IDS_LIST_AUTO_UNREADABLE  24
#define IDS_SET_DEBUGGER_REFUSED_SAVED 25
#define IDS_LIST_AUTO_ODD         26
#define IDS_LIST_AUTO_TOO_LONG    27
#define IDS_SET_DEBUGGER_REFUSED_RESTORED 28
#define IDS_SET_PREVIOUS_LOST     29
#define IDS_SET_PREVIOUS_NOT_KEPT 30
#define IDS_SET_NAME_UNREADABLE   31
#define IDS_SET_AUTO_CHANGED      32
#define IDS_SET_LOST_CUT          33
// Reasons of the program's own, on the line under a sentence.
#define IDS_OUT_OF_MEMORY         34
#define IDS_KEPT_CHANGING         35
// The check box as a message names it.
#define IDS_BOX_CHECKED           36
#define IDS_BOX_CLEAR             37
#define IDS_SET_PREVIOUS_LOST_EMPTY 38
#define IDS_LIST_VALUE_NOT_READ   39
#define IDS_LIST_VALUE_GONE       40
#define IDS_SET_ROW_NOT_READ      41
#define IDS_SET_DEBUGGER_NOT_LISTED 42
#define IDS_SET_NAME_WITH_ZERO    43
#define IDS_SET_LOST_AS_BYTES     44
#define IDS_SET_ROW_NOT_GIVEN     45
// Help text of the main dialog: F1 asks for the help context
// HID_BASE_RESOURCE + IDD_MAIN, and help shows the string of that dialog's id.
#define IDS_HELP_MAIN             IDD_MAIN
