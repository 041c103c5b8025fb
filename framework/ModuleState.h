#pragma once

#include <windows.h>

class CWinApp;

// What the framework knows of the program as a whole: its application
// object and the module that its resources come from. Everything else in the
// framework builds on this; it builds on nothing.
struct AFX_MODULE_STATE
{
    CWinApp* m_pCurrentWinApp;
    HINSTANCE m_hCurrentResourceHandle;
};

AFX_MODULE_STATE* AfxGetModuleState();
// The application object, registered by its constructor; NULL before and after.
CWinApp* AfxGetApp();
// The module that strings, templates and icons are loaded from; AfxWinInit
// sets it.
HINSTANCE AfxGetResourceHandle();
