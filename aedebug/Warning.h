#pragma once

#include "framework/Afx.h"

// What an operation could not do, told to the user in one message box: a
// paragraph for each thing, its sentence from the string table and, when
// Windows refused a call, Windows' own words for why. The text is Unicode,
// so that a command line the ANSI code page cannot show is told whole, and
// kept in the object, not on the heap: a refusal must be told even when
// memory has run out.
class CWarning
{
public:
    CWarning() { m_szText[0] = L'\0'; }

    // Adds string nID, with pszInsert for its %1 (and pszInsert2 for its
    // %2), and Windows' text for dwError unless that is ERROR_SUCCESS.
    void Add(UINT nID, LPCSTR pszInsert = "", DWORD dwError = ERROR_SUCCESS, LPCSTR pszInsert2 = "");
    // Adds a paragraph of the key's own data, as it is.
    void AddData(LPCWSTR pszData);
    BOOL IsEmpty() const { return !m_bAdded; }
    // Shows what was added, if anything, in a message box owned by wnd.
    void Show(const CWnd& wnd) const;

private:
    void AddWide(UINT nID, LPCWSTR pszInsert, DWORD dwError, LPCWSTR pszInsert2);
    // Adds pszText, after pszSeparator unless it is the first text; what
    // does not fit is cut off.
    void Append(LPCWSTR pszSeparator, LPCWSTR pszText);

    WCHAR m_szText[8192];
    int m_cchText = 0;
    BOOL m_bAdded = FALSE;
};
