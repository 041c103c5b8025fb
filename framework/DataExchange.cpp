/*
 * Binds control objects to a dialog's child windows and copies check box states in the direction
 * the exchange asks for.
 */
#include "DataExchange.h"

#include "Wnd.h"

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    // Exchanges repeat, so an attached control is left alone.
    if (rControl.m_hWnd == NULL)
        rControl.Attach(::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, nIDC));
}

void DDX_Check(CDataExchange* pDX, int nIDC, BOOL& value)
{
    const HWND hCtrl = ::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, nIDC);
    if (pDX->m_bSaveAndValidate)
    {
        value = static_cast<BOOL>(::SendMessageA(hCtrl, BM_GETCHECK, 0, 0));
        return;
    }
    if (value < 0 || value > 2)
        value = 0;
    ::SendMessageA(hCtrl, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}
