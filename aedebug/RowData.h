#pragma once

#include <windows.h>

// Names, data and list cells pass through buffers of this size.
const int kTextBufferSize = 260;

// A row's item data: the type of the value whose command line it shows,
// REG_SZ or REG_EXPAND_SZ, when that was read whole as text. Any other item
// data, or none, keeps "&Set" from writing the row.
inline bool IsTextType(LPARAM lType)
{
    return lType == REG_SZ || lType == REG_EXPAND_SZ;
}

// The item data of the rows that "&Set" cannot write, by why: no value can
// be read by the name that the row shows, as the ANSI code page lacks some
// of its characters, or as it holds a zero character; or the listing could
// not read the value.
const LPARAM kNameNotInCodePage = -1;
const LPARAM kNameWithZero = -2;
const LPARAM kValueNotRead = -3;
