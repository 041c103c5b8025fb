#pragma once

#include <windows.h>

// The main dialog (IDD_MAIN) as res/Vantrel.rc lays it out, for the tests
// that check the template itself and those that check the window made from it.

// Position and size in dialog units.
struct DialogRect
{
    short x, y, cx, cy;
};

struct DialogControl
{
    const char* name;
    int id; // -1 for the statics that nothing addresses
    const char* windowClass;
    // nullptr without an icon: two lines, each not empty (the credit note,
    // whose words are free).
    const char* text;
    WORD icon; // the icon a static shows instead of a text, or 0
    DialogRect rect;
    DWORD style;
};

struct DialogLayout
{
    const char* caption;
    DWORD style;
    DWORD exStyle;
    DialogRect rect;
    const DialogControl* controls; // in the template's order
    size_t controlCount;

    const DialogControl* begin() const { return controls; }
    const DialogControl* end() const { return controls + controlCount; }
};

extern const DialogLayout kMainDialog;
