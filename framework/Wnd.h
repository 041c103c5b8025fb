#pragma once

#include "CmdTarget.h"

// A window and its object. The object holds the window's handle; it drives
// the window through messages. A window whose messages the object handles
// (a dialog) is also linked to it: the object's address is kept in the
// window's GWLP_USERDATA, where the window's procedure finds it. The link is
// cut when the window goes (WM_NCDESTROY), and before the destructor destroys
// a window that the object still holds, so that no message reaches a
// half-destroyed object. A control that the object only drives (a list) is
// attached without a link, and its messages never pass through our code.
class CWnd : public CCmdTarget
{
public:
    CWnd() = default;
    ~CWnd() override;

    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = NULL;

    // Holds hWnd to drive it; FALSE when it is NULL or a window is held.
    BOOL Attach(HWND hWnd);

    LRESULT SendMessage(UINT nMsg, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessageA(m_hWnd, nMsg, wParam, lParam);
    }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    void GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
    void SetRedraw(BOOL bRedraw) const { SendMessage(WM_SETREDRAW, bRedraw, 0); }
    void Invalidate() const { ::InvalidateRect(m_hWnd, NULL, TRUE); }
    // A message box owned by this window, modal to it; without a caption, the
    // application's name.
    int MessageBox(LPCSTR pszText, LPCSTR pszCaption = NULL, UINT nType = MB_OK) const;
    // The same for text that the ANSI code page may lack, captioned with the
    // application's name.
    int MessageBox(LPCWSTR pszText, UINT nType) const;

    // The help context that F1 asks help for while this window is the main one.
    virtual DWORD GetHelpContext() const { return 0; }

protected:
    void Link(HWND hWnd);
    static CWnd* FromLinked(HWND hWnd);
    // Cuts the link and lets go of the window, which is going.
    void Unlink();

    // Runs the handler that this object's message map names for the
    // message; FALSE when it names none, or the handler called Default.
    BOOL OnWndMsg(UINT nMsg, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // Leaves the message being handled to the system's default processing,
    // which follows once the handler has returned.
    LRESULT Default();

private:
    BOOL m_bDefault = FALSE;
};
