#pragma once

#include "framework/Afx.h"

// What an operation could not do, told to the user in one message box: a
// paragraph for each thing, its sentence from the string table and, when a
// call was refused, the reason on the line under it: Windows' own words, or
// the program's for a reason of its own. The text is Unicode, so that a
// command line the ANSI code page cannot show is told whole, and kept in the
// object, not on the heap: a refusal must be told even when memory has run
// out.
class CWarning
{
public:
    // The longest paragraph of data that a message holds whole: the longest
    // command line that Windows starts.
    static const int kDataChars = 32767;

    CWarning() { m_szText[0] = L'\0'; }

    // Adds string nID, with pszInsert for its %1 (pszInsert2 for its %2,
    // pszInsert3 for its %3), and the reason for dwError unless that is
    // ERROR_SUCCESS.
    void Add(UINT nID, LPCSTR pszInsert = "", DWORD dwError = ERROR_SUCCESS, LPCSTR pszInsert2 = "");
    void AddWide(UINT nID, LPCWSTR pszInsert, DWORD dwError = ERROR_SUCCESS, LPCWSTR pszInsert2 = L"",
                 LPCWSTR pszInsert3 = L"");
    // The same with the AeDebug key's path for %1, from the string table
    // into the object: the key is named even when memory has run out.
    void AddForKey(UINT nID, DWORD dwError = ERROR_SUCCESS);
    // A paragraph of the key's own data, shown last whatever is added after
    // it, for the user to copy out of the box: cchData characters of
    // pszData, or cbData bytes in hexadecimal. Answers how many characters
    // were left out, as the box would show them: it holds kDataChars.
    int SetLastParagraph(LPCWSTR pszData, int cchData);
    int SetLastBytes(const BYTE* pData, DWORD cbData);
    // Shows what was added, if anything, in a message box owned by wnd.
    void Show(const CWnd& wnd);

private:
    // The sentences take at most this much of the text.
    static const int kSentenceChars = 8192;
    // Where the last paragraph waits until the box shows: after the room
    // for the sentences and the blank line that ends them.
    static const int kLastAt = kSentenceChars + 2;

    // Adds pszText to the sentences, after pszSeparator unless it is the
    // first text; what does not fit is cut off.
    void Append(LPCWSTR pszSeparator, LPCWSTR pszText);

    WCHAR m_szText[kLastAt + kDataChars + 1];
    int m_cchText = 0;
    // The length of the last paragraph, or -1 for none.
    int m_cchLast = -1;
    BOOL m_bAdded = FALSE;
};
