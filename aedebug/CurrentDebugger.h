#pragma once

#include "framework/Afx.h"

// The active command line, "Debugger", as the last listing or the last
// "&Set" found it: either known, its text and type, or not known at all.
// Known without text is a key with no active command line: no "Debugger",
// or an empty one. Not known, it either is no whole text, or it could not
// be read at all.
class CCurrentDebugger
{
public:
    BOOL IsKnown() const { return m_bKnown; }
    // Known, and no command line.
    BOOL IsNone() const { return m_bKnown && m_strText.IsEmpty(); }
    // The text and its type, REG_SZ or REG_EXPAND_SZ, or REG_NONE when
    // there is no "Debugger"; only for a known one.
    LPCSTR GetText() const { return m_strText; }
    DWORD GetType() const { return m_dwType; }
    // Why it could not be read: Windows' refusal, or kOutOfMemory; for one
    // that was read, or is known, ERROR_SUCCESS.
    DWORD GetReadError() const { return m_dwReadError; }

    // Known as this text of this type when it is REG_SZ or REG_EXPAND_SZ;
    // FALSE, and not known, for any other type (a value that could not be
    // read as text), and when there is no memory for the text, which then
    // counts as not read.
    BOOL Set(LPCSTR pszText, DWORD dwType);
    // Known: there is no "Debugger".
    void SetNone();
    // Not known: it could not be read, for dwError.
    void SetNotRead(DWORD dwError);

    // Whether a command line of that type is this one: the same bytes of the
    // same type, or no text where there is none. Letters differ in meaning
    // in a command line (a debugger's -g and -G), and text with variables is
    // read otherwise than the same text without.
    BOOL IsSameAs(LPCSTR pszText, DWORD dwType) const;
    // Whether a value read now as pszText of dwType (read: whether it could
    // be read as text at all) still holds what this one found: the same
    // text of the same type, or nothing where there was nothing.
    BOOL IsStill(BOOL bRead, LPCSTR pszText, DWORD dwType, BOOL bAbsent) const;

private:
    CString m_strText;
    DWORD m_dwType = REG_NONE;
    BOOL m_bKnown = FALSE;
    DWORD m_dwReadError = ERROR_SUCCESS;
};
