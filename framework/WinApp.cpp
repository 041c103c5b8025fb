/*
 * Runs the application from start to end. The constructor registers the object, which must exist
 * before AfxWinMain calls AfxWinInit, InitApplication and InitInstance in turn. Success leads to
 * Run, which ends in ExitInstance; a refusal by InitInstance goes to ExitInstance directly. The
 * module state carries the object, its name and the resource module between these steps.
 */
#include "WinApp.h"

#include "Help.h"

#include <cstring>

BOOL CWinThread::InitInstance()
{
    return FALSE;
}

int CWinThread::Run()
{
    MSG msg;
    // Zero (WM_QUIT) and -1 (failure) both end the loop; the exit code is ExitInstance's, not
    // WM_QUIT's.
    while (::GetMessageA(&msg, NULL, 0, 0) > 0)
    {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    return ExitInstance();
}

int CWinThread::ExitInstance()
{
    return 0;
}

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCSTR pszAppName)
{
    if (pszAppName != NULL)
        m_strAppName = pszAppName;
    AfxGetModuleState()->m_pCurrentWinApp = this;
}

CWinApp::~CWinApp()
{
    AFX_MODULE_STATE* pState = AfxGetModuleState();
    if (pState->m_pCurrentWinApp == this)
    {
        pState->m_pCurrentWinApp = NULL;
        // The name is this object's text.
        pState->m_lpszCurrentAppName = NULL;
    }
}

BOOL CWinApp::InitApplication()
{
    return TRUE;
}

void CWinApp::OnHelp()
{
    const DWORD dwContext = m_pMainWnd != NULL ? m_pMainWnd->GetHelpContext() : 0;
    WinHelp(dwContext, HELP_CONTEXT);
}

void CWinApp::WinHelp(DWORD_PTR dwData, UINT nCmd)
{
    CString strHelp;
    const HWND hOwner = m_pMainWnd != NULL ? m_pMainWnd->m_hWnd : NULL;
    // Context HID_BASE_RESOURCE + 5 loads string 5; the bounds keep the id within 1 to 0xFFFF.
    if (nCmd == HELP_CONTEXT && dwData > HID_BASE_RESOURCE && dwData <= HID_BASE_RESOURCE + 0xFFFF &&
        strHelp.LoadString(static_cast<UINT>(dwData - HID_BASE_RESOURCE)))
        ::MessageBoxA(hOwner, strHelp, m_strAppName, MB_OK | MB_ICONINFORMATION);
    else
        ::MessageBeep(MB_ICONASTERISK);
}

BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE, LPSTR lpCmdLine, int nCmdShow)
{
    AfxGetModuleState()->m_hCurrentResourceHandle = hInstance;
    CWinApp* pApp = AfxGetApp();
    if (pApp == NULL)
        return FALSE;
    pApp->m_hInstance = hInstance;
    pApp->m_lpCmdLine = lpCmdLine;
    pApp->m_nCmdShow = nCmdShow;
    if (pApp->m_strAppName.IsEmpty())
    {
        char szPath[MAX_PATH + 1] = {};
        ::GetModuleFileNameA(hInstance, szPath, MAX_PATH);
        LPSTR pszName = szPath;
        // CharNextA steps over whole characters, because a double-byte character's second byte can
        // equal a backslash.
        for (LPSTR p = szPath; *p != '\0'; p = ::CharNextA(p))
            if (*p == '\\' || *p == '/')
                pszName = p + 1;
        // Searched from the file name on, so dots in folders do not count: C:\a.b\my.app.exe gives
        // my.app.
        if (LPSTR pszDot = strrchr(pszName, '.'))
            *pszDot = '\0';
        pApp->m_strAppName = pszName;
    }
    // Borrows the string's own block, so the name must not be reassigned until AfxWinTerm clears
    // this pointer.
    AfxGetModuleState()->m_lpszCurrentAppName = pApp->m_strAppName;
    return TRUE;
}

void AfxWinTerm()
{
    AfxGetModuleState()->m_hCurrentResourceHandle = NULL;
    AfxGetModuleState()->m_lpszCurrentAppName = NULL;
}

int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow)
{
    int nReturn = -1;
    CWinApp* pApp = AfxGetApp();
    if (pApp != NULL && AfxWinInit(hInstance, hPrevInstance, lpCmdLine, nCmdShow) && pApp->InitApplication())
    {
        if (pApp->InitInstance())
        {
            nReturn = pApp->Run();
        }
        else
        {
            // InitInstance may have created the window before refusing, so it is destroyed before
            // ExitInstance runs.
            if (pApp->m_pMainWnd != NULL && pApp->m_pMainWnd->m_hWnd != NULL)
                ::DestroyWindow(pApp->m_pMainWnd->m_hWnd);
            nReturn = pApp->ExitInstance();
        }
    }
    AfxWinTerm();
    return nReturn;
}
