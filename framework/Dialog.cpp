#include "Dialog.h"

#include "WinApp.h"

#include <commctrl.h>

namespace
{
// The header of an extended dialog template (DLGTEMPLATEEX), up to its
// position; windows.h declares only the classic one (DLGTEMPLATE).
struct DialogTemplateExHeader
{
    WORD dlgVer;
    WORD signature;
    DWORD helpID;
    DWORD exStyle;
    DWORD style;
    WORD cDlgItems;
    short x;
    short y;
};

// Dialog procedures answer most messages through DWLP_MSGRESULT and these
// few through their own return value.
bool AnswersDirectly(UINT nMsg)
{
    return nMsg == WM_QUERYDRAGICON || nMsg == WM_COMPAREITEM || nMsg == WM_VKEYTOITEM || nMsg == WM_CHARTOITEM ||
           nMsg == WM_INITDIALOG || (nMsg >= WM_CTLCOLORMSGBOX && nMsg <= WM_CTLCOLORSTATIC);
}
}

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
    m_pTemplate = hGlobal != NULL ? ::LockResource(hGlobal) : NULL;
    if (m_pTemplate == NULL)
        return -1;

    const HWND hParent = m_pParentWnd != NULL ? m_pParentWnd->m_hWnd : NULL;
    m_nModalResult = -1;
    m_bModalEnded = FALSE;
    // Modal to its owner, as the system's own dialog boxes are, from before
    // it shows.
    const BOOL bParentEnabled = hParent != NULL && !::EnableWindow(hParent, FALSE);
    // A template with WS_VISIBLE is shown only once WM_INITDIALOG has returned.
    const HWND hWnd = ::CreateDialogIndirectParamA(hInst, static_cast<LPCDLGTEMPLATEA>(m_pTemplate), hParent,
                                                   &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
    m_pTemplate = NULL;
    if (hWnd == NULL)
    {
        if (bParentEnabled)
            ::EnableWindow(hParent, TRUE);
        return -1;
    }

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

INT_PTR CALLBACK CDialog::DialogProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    if (nMsg == WM_INITDIALOG)
    {
        CDialog* pDlg = reinterpret_cast<CDialog*>(lParam);
        pDlg->Link(hWnd);
        const BOOL bSetFocus = pDlg->OnInitDialog();
        pDlg->CenterIfUnplaced();
        return bSetFocus;
    }

    // Before WM_INITDIALOG, and once the link is cut, the dialog manager's
    // own processing is all there is.
    CDialog* pDlg = static_cast<CDialog*>(FromLinked(hWnd));
    if (pDlg == NULL)
        return FALSE;

    LRESULT lResult = 0;
    const BOOL bHandled = pDlg->OnWndMsg(nMsg, wParam, lParam, &lResult);
    if (nMsg == WM_NCDESTROY)
    {
        // The last message the window receives: nothing may reach the object after it.
        pDlg->Unlink();
        CWinApp* pApp = AfxGetApp();
        if (pApp != NULL && pApp->m_pMainWnd == pDlg)
            pApp->m_pMainWnd = NULL;
    }
    if (!bHandled)
        return FALSE;
    if (AnswersDirectly(nMsg))
        return static_cast<INT_PTR>(lResult);
    ::SetWindowLongPtrA(hWnd, DWLP_MSGRESULT, lResult);
    return TRUE;
}

void CDialog::CenterIfUnplaced() const
{
    // An extended template starts with version 1 and the signature 0xFFFF.
    const DialogTemplateExHeader* pEx = static_cast<const DialogTemplateExHeader*>(m_pTemplate);
    const DLGTEMPLATE* pClassic = static_cast<const DLGTEMPLATE*>(m_pTemplate);
    const bool bEx = pEx->dlgVer == 1 && pEx->signature == 0xFFFF;
    const DWORD dwStyle = bEx ? pEx->style : pClassic->style;
    const short x = bEx ? pEx->x : pClassic->x;
    const short y = bEx ? pEx->y : pClassic->y;
    if (x != 0 || y != 0 || (dwStyle & (DS_CENTER | DS_CENTERMOUSE | DS_ABSALIGN)) != 0)
        return;

    // Over the owner, or else in the work area of the primary monitor.
    RECT rcArea;
    if (m_pParentWnd != NULL && m_pParentWnd->m_hWnd != NULL)
        ::GetWindowRect(m_pParentWnd->m_hWnd, &rcArea);
    else
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &rcArea, 0);
    RECT rcDlg;
    ::GetWindowRect(m_hWnd, &rcDlg);
    const int cx = rcDlg.right - rcDlg.left;
    const int cy = rcDlg.bottom - rcDlg.top;
    const int nLeft = (rcArea.left + rcArea.right) / 2 - cx / 2;
    const int nTop = (rcArea.top + rcArea.bottom) / 2 - cy / 2;
    ::SetWindowPos(m_hWnd, NULL, nLeft, nTop, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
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
