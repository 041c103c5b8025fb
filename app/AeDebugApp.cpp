#include "AeDebugApp.h"

#include "aedebug/AeDebugDlg.h"

BEGIN_MESSAGE_MAP(CAeDebugApp, CWinApp)
    ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

CAeDebugApp theApp;

CAeDebugApp::CAeDebugApp() : CWinApp(NULL)
{
}

BOOL CAeDebugApp::InitInstance()
{
    // The main-window reference must not outlive the dialog object, on any way
    // out of here, an exception included.
    struct CMainWndReset
    {
        CWinThread* pThread;
        ~CMainWndReset() { pThread->m_pMainWnd = NULL; }
    };

    CAeDebugDlg dlg(NULL);
    CMainWndReset reset = { this };
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = NULL;
    return FALSE;
}
