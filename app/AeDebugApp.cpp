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
    CAeDebugDlg dlg(NULL);
    m_pMainWnd = &dlg;
    dlg.DoModal();
    // The framework lets go of the main window with its window; this covers
    // a dialog whose window never came to be. Nothing here throws, so this is
    // the only way out.
    m_pMainWnd = NULL;
    return FALSE;
}
