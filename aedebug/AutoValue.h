#pragma once

#include "framework/Afx.h"

class CRegistryKey;
class CWarning;

// "Auto", which tells Windows whether to ask before it starts the debugger,
// and the check box that shows it: checked, ask first ("0"); clear, start
// at once ("1"). How the listing reads it into the box, and how "&Set"
// writes the box back.
//
// Windows versions read anything but the plain values differently (Wine
// reads text as the number it begins with and takes any other type as "start
// at once"; older Windows started at once only for text beginning with
// "1"). The plain values are the text "0" or "1", the number 0 or 1, and
// none at all. Any other value is told, shown in the box as its data read
// as text, and left as it is unless the user changes the box.
class CAutoValue
{
public:
    // Reads the value that key addresses into bChecked, where it says what
    // the box shows, and adds to warning what the box cannot say; bListed:
    // whether the enumeration met the value.
    void Read(CRegistryKey& key, BOOL bListed, BOOL& bChecked, CWarning& warning);
    // Writes the box to the value that key addresses, unless the value is
    // not a plain one and the box is as the last listing left it: TRUE when
    // written or left alone, FALSE, with Windows' reason in the key, when
    // Windows refused the write.
    BOOL Write(CRegistryKey& key, BOOL bChecked);

private:
    // Whether the listing found a REG_DWORD: a number stays a number, so
    // that Windows reads what the box shows.
    BOOL m_bNumber = FALSE;
    BOOL m_bPlain = TRUE;
    // The box as the last listing left it.
    BOOL m_bListed = FALSE;
};
