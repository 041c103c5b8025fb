#pragma once

#include <windows.h>

class CWnd;

// Carries one run of a dialog's data exchange: into the controls (load) or
// out of them into the members (save).
class CDataExchange
{
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
};

// Attaches the control nIDC to rControl, to be driven, on the first exchange.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
// A check box: 0 unchecked, 1 checked, 2 indeterminate. A value outside that
// range is replaced by 0 before it is shown, in the member too.
void DDX_Check(CDataExchange* pDX, int nIDC, BOOL& value);
