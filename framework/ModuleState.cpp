/*
 * Holds one record, initially all NULL, that the three getters read afresh on each call, so a
 * later registration is seen.
 */
#include "ModuleState.h"

AFX_MODULE_STATE* AfxGetModuleState()
{
    static AFX_MODULE_STATE s_state = { NULL, NULL, NULL };
    return &s_state;
}

CWinApp* AfxGetApp()
{
    return AfxGetModuleState()->m_pCurrentWinApp;
}

HINSTANCE AfxGetResourceHandle()
{
    return AfxGetModuleState()->m_hCurrentResourceHandle;
}

LPCSTR AfxGetAppName()
{
    return AfxGetModuleState()->m_lpszCurrentAppName;
}
