#pragma once

#include "registry/RegistryKey.h"

// Reads the value that key addresses into pBuffer and leaves there exactly the
// text that this read returned: the bytes up to the first zero byte among
// those read, never bytes from an earlier read or beyond cbBuffer.
//
// Answers -1 when the value cannot be read whole as text (no key is held,
// the read failed, the type is neither REG_SZ nor REG_EXPAND_SZ, the text has
// characters that the ANSI code page lacks, or the data fill the buffer
// without a zero byte), 0 for empty data, otherwise the number of bytes read.
// After -1 the buffer holds the empty text. The key's type is then the
// value's only when Windows read the value (GetError answers ERROR_SUCCESS:
// it is of another type, or its text is not whole here); after a read that
// failed it means nothing.
LONG ReadValueText(CRegistryKey& key, LPSTR pBuffer, DWORD cbBuffer);

// After ReadValueText answered -1: whether the value was not read at all,
// for a reason that GetError gives: Windows refused the read, or the
// program's memory ran out. Not for a value that was read and is no whole
// text, is too long, or does not exist.
BOOL IsReadRefused(const CRegistryKey& key);

// What a read of the value that key addresses found, as ReadValue answers.
enum ValueRead
{
    // Whole text, in the buffer.
    kReadText,
    // A value that is no whole text here: of another type, too long, or
    // with characters that the ANSI code page lacks.
    kReadNotText,
    kReadAbsent,
    // Nothing that can be told: Windows refused a read, or the program's
    // memory ran out; GetError says which.
    kReadRefused
};
// Reads the value as ReadValueText does and, when that finds no text, asks
// whether the value is there at all.
ValueRead ReadValue(CRegistryKey& key, LPSTR pBuffer, DWORD cbBuffer);

// Bytes in hexadecimal, a space between two: pszText has room for three
// characters a byte.
void FormatBytes(const BYTE* pData, DWORD cbData, LPWSTR pszText);

// Windows' name of a value's type, as the registry editor shows it.
void GetTypeName(DWORD dwType, WCHAR (&szName)[24]);
