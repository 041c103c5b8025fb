/*
 * Ties a window handle to its object and routes messages to the object's handlers. Link stores
 * both directions and Attach only the handle; Unlink undoes either. OnWndMsg sends commands to
 * OnCmdMsg and looks other messages up in the message map.
 */
#include "Wnd.h"

#include "ModuleState.h"

CWnd::~CWnd()
{
    if (m_hWnd == NULL)
        return;
    // Saved because Unlink clears m_hWnd, and unlinking must precede the destruction.
    const HWND hWnd = m_hWnd;
    Unlink();
    // A control that was only attached is not told when its dialog destroys
    // it; window handles carry a reuse count, so a gone one stays invalid.
    if (::IsWindow(hWnd))
        ::DestroyWindow(hWnd);
}

int CWnd::MessageBox(LPCSTR pszText, LPCSTR pszCaption, UINT nType) const
{
    return ::MessageBoxA(m_hWnd, pszText, pszCaption != NULL ? pszCaption : AfxGetAppName(), nType);
}

int CWnd::MessageBox(LPCWSTR pszText, UINT nType) const
{
    WCHAR szCaption[MAX_PATH + 1] = {};
    const LPCSTR pszAppName = AfxGetAppName();
    if (pszAppName != NULL)
        ::MultiByteToWideChar(CP_ACP, 0, pszAppName, -1, szCaption, MAX_PATH + 1);
    return ::MessageBoxW(m_hWnd, pszText, pszAppName != NULL ? szCaption : NULL, nType);
}

BOOL CWnd::Attach(HWND hWnd)
{
    if (hWnd == NULL || m_hWnd != NULL)
        return FALSE;
    m_hWnd = hWnd;
    return TRUE;
}

void CWnd::Link(HWND hWnd)
{
    m_hWnd = hWnd;
    ::SetWindowLongPtrA(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

CWnd* CWnd::FromLinked(HWND hWnd)
{
    return reinterpret_cast<CWnd*>(::GetWindowLongPtrA(hWnd, GWLP_USERDATA));
}

void CWnd::Unlink()
{
    // A window that was only attached may carry user data of its own, which must survive.
    if (FromLinked(m_hWnd) == this)
        ::SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, 0);
    m_hWnd = NULL;
}

BOOL CWnd::OnWndMsg(UINT nMsg, WPARAM wParam, LPARAM, LRESULT* pResult)
{
    *pResult = 0;
    if (nMsg == WM_COMMAND)
        return OnCmdMsg(LOWORD(wParam), HIWORD(wParam));
    const AFX_MSGMAP_ENTRY* pEntry = FindMessageEntry(nMsg, 0, 0);
    if (pEntry == NULL)
        return FALSE;
    // Reset before each handler, so that an earlier message's Default does not count; a handler
    // that calls Default makes this answer FALSE.
    m_bDefault = FALSE;
    *pResult = pEntry->pfn(this);
    return !m_bDefault;
}

LRESULT CWnd::Default()
{
    m_bDefault = TRUE;
    return 0;
}
