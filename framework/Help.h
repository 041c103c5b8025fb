#pragma once

// The command that F1 sends to the main window.
#define ID_HELP 0xE146
// Help contexts of dialogs: this base plus the template's id.
#define HID_BASE_RESOURCE 0x00020000UL
