#pragma once

#include "CmdTarget.h"

// Owns the link between an HWND and this object. Attached windows are
// subclassed, so their messages reach the object's map first; the link is cut
// at WM_NCDESTROY, and destroying the object destroys a window it still holds.
class CWnd : public CCmdTarget
{
public:
    CWnd() = default;
    ~CWnd() override;

    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = NULL;

    BOOL SubclassWindow(HWND hWnd);

    LRESULT SendMessage(UINT nMsg, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessageA(m_hWnd, nMsg, wParam, lParam);
    }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    void SetRedraw(BOOL bRedraw) const { SendMessage(WM_SETREDRAW, bRedraw, 0); }
    void Invalidate() const { ::InvalidateRect(m_hWnd, NULL, TRUE); }
    void GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }

    // The help context that F1 asks help for while this window is the main one.
    virtual DWORD GetHelpContext() const { return 0; }

protected:
    // Hands the message being handled to the window's own procedure.
    LRESULT Default();

    virtual LRESULT WindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam);
    LRESULT DefWindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT CALLBACK SubclassProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
    void Detach();

    WNDPROC m_pfnSuper = NULL;
    MSG m_msgCur = {};
};
