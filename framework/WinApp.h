#pragma once

#include "ModuleState.h"
#include "String.h"
#include "Wnd.h"

// The framework's object for the process's one user-interface thread.
class CWinThread : public CCmdTarget
{
public:
    CWnd* m_pMainWnd = NULL;

    virtual BOOL InitInstance();
    // The message loop, for an application whose InitInstance answers TRUE.
    virtual int Run();
    virtual int ExitInstance();
};

// The process's application object. Exactly one exists, with static storage
// duration; its constructor registers it with the framework.
class CWinApp : public CWinThread
{
public:
    explicit CWinApp(LPCSTR pszAppName = NULL);
    ~CWinApp() override;

    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitApplication();

    // Asks help for the main window's help context.
    void OnHelp();
    // Shows the help text for a HELP_CONTEXT request: the string whose id is
    // the context less HID_BASE_RESOURCE.
    virtual void WinHelp(DWORD_PTR dwData, UINT nCmd);

    // The given name, or else the executable's file name without its extension.
    CString m_strAppName;
    HINSTANCE m_hInstance = NULL;
    LPSTR m_lpCmdLine = NULL;
    int m_nCmdShow = SW_SHOWNORMAL;

    DECLARE_MESSAGE_MAP()
};

BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
void AfxWinTerm();
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
