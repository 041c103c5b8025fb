#include "Dialog.h"

#include "WinApp.h"

#include <commctrl.h>

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDHelp(nIDTemplate), m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd)
{
}

INT_PTR CDialog::DoModal()
{
    // The template's list view needs its window class registered first.
    ::InitCommonControls();

    const HINSTANCE hInst = AfxGetResourceHandle();
    const HRSRC hRes = ::FindResourceA(hInst, MAKEINTRESOURCEA(m_nIDTemplate), RT_DIALOG);
    const HGLOBAL hGlobal = hRes != NULL ? ::LoadResource(hInst, hRes) : NULL;
    m_pTemplate = hGlobal != NULL ? static_cast<const BYTE*>(::LockResource(hGlobal)) : NULL;
    if (m_pTemplate == NULL)
        return -1;

    const HWND hParent = m_pParentWnd != NULL ? m_pParentWnd->m_hWnd : NULL;
    m_nModalResult = -1;
    m_bModalEnded = FALSE;
    // A template with WS_VISIBLE is shown only once WM_INITDIALOG has returned.
    const HWND hWnd = ::CreateDialogIndirectParamA(hInst, reinterpret_cast<LPCDLGTEMPLATEA>(m_pTemplate), hParent,
                                                   &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
    m_pTemplate = NULL;
    if (hWnd == NULL)
        return -1;

    const BOOL bParentEnabled = hParent != NULL && !::EnableWindow(hParent, FALSE);
    while (!m_bModalEnded)
    {
        MSG msg;
        const BOOL bGot = ::GetMessageA(&msg, NULL, 0, 0);
        if (bGot == -1)
            break;
        if (!bGot)
        {
            // WM_QUIT belongs to the loop that runs outside the dialog.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (PreTranslateMessage(msg) || ::IsDialogMessageA(hWnd, &msg))
            continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    if (bParentEnabled)
        ::EnableWindow(hParent, TRUE);
    ::DestroyWindow(hWnd);
    return m_nModalResult;
}

BOOL CDialog::PreTranslateMessage(const MSG& msg)
{
    // F1 alone asks the main window for help; Shift, Ctrl and Alt with F1 mean
    // other things to other programs, so they are left alone.
    if (msg.message != WM_KEYDOWN || msg.wParam != VK_F1 || ::GetKeyState(VK_SHIFT) < 0 ||
        ::GetKeyState(VK_CONTROL) < 0 || ::GetKeyState(VK_MENU) < 0)
        return FALSE;
    CWinApp* pApp = AfxGetApp();
    const CWnd* pMain = pApp != NULL && pApp->m_pMainWnd != NULL ? pApp->m_pMainWnd : this;
    ::SendMessageA(pMain->m_hWnd, WM_COMMAND, ID_HELP, 0);
    return TRUE;
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hWnd, UINT nMsg, WPARAM, LPARAM lParam)
{
    // Everything but WM_INITDIALOG reaches the object through its subclassed
    // window procedure; this procedure only hands the rest back to the system.
    if (nMsg != WM_INITDIALOG)
        return FALSE;
    CDialog* pDlg = reinterpret_cast<CDialog*>(lParam);
    pDlg->SubclassWindow(hWnd);
    const BOOL bSetFocus = pDlg->OnInitDialog();
    pDlg->CenterIfUnplaced();
    return bSetFocus;
}

void CDialog::CenterIfUnplaced() const
{
    // DLGTEMPLATEEX starts with version 1 and the signature 0xFFFF; the plain
    // DLGTEMPLATE starts with its style.
    const BYTE* p = m_pTemplate;
    const bool bEx = reinterpret_cast<const WORD*>(p)[1] == 0xFFFF;
    const DWORD dwStyle = *reinterpret_cast<const DWORD*>(p + (bEx ? 12 : 0));
    const short* pPos = reinterpret_cast<const short*>(p + (bEx ? 18 : 10));
    if (pPos[0] != 0 || pPos[1] != 0 || (dwStyle & (DS_CENTER | DS_CENTERMOUSE | DS_ABSALIGN)) != 0)
        return;

    RECT rcArea;
    if (m_pParentWnd != NULL && m_pParentWnd->m_hWnd != NULL)
        ::GetWindowRect(m_pParentWnd->m_hWnd, &rcArea);
    else
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &rcArea, 0);
    RECT rcDlg;
    ::GetWindowRect(m_hWnd, &rcDlg);
    const int cx = rcDlg.right - rcDlg.left;
    const int cy = rcDlg.bottom - rcDlg.top;
    const int x = (rcArea.left + rcArea.right) / 2 - cx / 2;
    const int y = (rcArea.top + rcArea.bottom) / 2 - cy / 2;
    ::SetWindowPos(m_hWnd, NULL, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDialog::EndDialog(int nResult)
{
    m_nModalResult = nResult;
    m_bModalEnded = TRUE;
    // Wakes the modal loop when this runs inside a sent message.
    ::PostMessageA(m_hWnd, WM_NULL, 0, 0);
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

BOOL CDialog::OnCmdMsg(UINT nID, UINT nCode)
{
    if (CWnd::OnCmdMsg(nID, nCode))
        return TRUE;
    CWinApp* pApp = AfxGetApp();
    return nCode == 0 && pApp != NULL && pApp->OnCmdMsg(nID, nCode);
}

void CDialog::DoDataExchange(CDataExchange*)
{
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}
