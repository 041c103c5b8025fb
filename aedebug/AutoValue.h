#pragma once

#include "RowData.h"
#include "framework/Afx.h"

#include <cstring>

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
//
// "&Set" decides from the key: it reads "Auto" again, and a value that
// another program changed since the list was read is left for the user to
// see, unless the user changed the box.
class CAutoValue
{
public:
    enum Outcome
    {
        kWritten,
        // Left as it is: the user did not change the box, and the value is
        // not a plain one or no listing read it.
        kLeft,
        // Left as it is: it no longer holds what the listing read, and the
        // user did not change the box. The list is to be read again.
        kChangedMeanwhile,
        // Windows refused the write, or the name could not be copied (then
        // it was not read again either): the reason is in the key.
        kRefused
    };

    // Reads the value that key addresses into bChecked, where it says what
    // the box shows, and adds to warning what the box cannot say;
    // bEnumerated: whether the enumeration met the value.
    void Read(CRegistryKey& key, BOOL bEnumerated, BOOL& bChecked, CWarning& warning);
    // A listing that could not read the value, the box left as bChecked.
    void Forget(BOOL bChecked);
    // Writes the box to the value that key addresses, or leaves the value
    // as it is (see Outcome).
    Outcome Write(CRegistryKey& key, BOOL bChecked);

private:
    // One read of the value as the registry stores it: text in Unicode, so
    // that a character that the code page lacks, or holds only a look-alike
    // of ("\xFF10" for "0"), is seen for what it is. Two of them are the same
    // value when Windows answered alike: the same bytes of the same type,
    // the same size of a value too long to be read, no such value both
    // times, or the same refusal (never compared: a listing that met one
    // read nothing).
    struct CReading
    {
        DWORD dwError = ERROR_FILE_NOT_FOUND;
        DWORD dwType = REG_NONE;
        DWORD cbData = 0;
        // Room for text of 260 characters.
        // Only the cbData bytes of a successful read mean anything.
        BYTE data[kTextBufferSize * sizeof(WCHAR)];

        void Take(CRegistryKey& key);
        BOOL IsSameAs(const CReading& other) const;
        // Windows answered with the value's type: it was read, or it was too
        // long to be.
        BOOL HasType() const { return dwError == ERROR_SUCCESS || dwError == ERROR_MORE_DATA; }
        BOOL IsText() const { return dwType == REG_SZ || dwType == REG_EXPAND_SZ; }
        // Whether the data read as text are exactly the one character c:
        // text up to its first zero character; other data as text of the
        // code page, up to their first zero byte.
        BOOL ReadsAs(char c) const;
        BOOL IsPlain() const;
        // The first four bytes as a number.
        DWORD Number() const
        {
            DWORD dwNumber;
            memcpy(&dwNumber, data, sizeof dwNumber);
            return dwNumber;
        }
    };

    // What the last listing read, or what the last "&Set" wrote since; only
    // when m_bKnown.
    CReading m_known;
    // FALSE until a listing has read the value, and after a listing that
    // could not: "&Set" then writes it only when the user changes the box.
    BOOL m_bKnown = FALSE;
    // The box as that listing or "&Set" left it: a box that differs at the
    // next "&Set" was changed by the user.
    BOOL m_bBoxKnown = FALSE;
};
