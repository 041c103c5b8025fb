#include "Wnd.h"

#include "WinApp.h"

namespace
{
const char kObjectProp[] = "Vantrel.CWnd";
}

CWnd::~CWnd()
{
    if (m_hWnd != NULL)
        ::DestroyWindow(m_hWnd);
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    if (hWnd == NULL || m_hWnd != NULL || !::SetPropA(hWnd, kObjectProp, this))
        return FALSE;
    m_hWnd = hWnd;
    m_pfnSuper = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::SubclassProc)));
    return TRUE;
}

void CWnd::Detach()
{
    ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    ::RemovePropA(m_hWnd, kObjectProp);
    m_hWnd = NULL;
    m_pfnSuper = NULL;
    CWinApp* pApp = AfxGetApp();
    if (pApp != NULL && pApp->m_pMainWnd == this)
        pApp->m_pMainWnd = NULL;
}

LRESULT CALLBACK CWnd::SubclassProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    CWnd* pWnd = static_cast<CWnd*>(::GetPropA(hWnd, kObjectProp));
    if (pWnd == NULL)
        return ::DefWindowProcA(hWnd, nMsg, wParam, lParam);

    const MSG msgPrev = pWnd->m_msgCur;
    pWnd->m_msgCur.hwnd = hWnd;
    pWnd->m_msgCur.message = nMsg;
    pWnd->m_msgCur.wParam = wParam;
    pWnd->m_msgCur.lParam = lParam;
    const LRESULT lResult = pWnd->WindowProc(nMsg, wParam, lParam);
    pWnd->m_msgCur = msgPrev;

    // The last message a window receives: nothing may reach the object after it.
    if (nMsg == WM_NCDESTROY)
        pWnd->Detach();
    return lResult;
}

LRESULT CWnd::WindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    if (nMsg == WM_COMMAND)
    {
        if (OnCmdMsg(LOWORD(wParam), HIWORD(wParam)))
            return 0;
    }
    else if (const AFX_MSGMAP_ENTRY* pEntry = FindMessageEntry(nMsg, 0, 0))
    {
        return pEntry->pfn(this);
    }
    return DefWindowProc(nMsg, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    if (m_pfnSuper != NULL)
        return ::CallWindowProcA(m_pfnSuper, m_hWnd, nMsg, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, nMsg, wParam, lParam);
}

LRESULT CWnd::Default()
{
    return DefWindowProc(m_msgCur.message, m_msgCur.wParam, m_msgCur.lParam);
}
