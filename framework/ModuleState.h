#pragma once

#include <windows.h>

class CWinApp;

// What the framework knows of the program as a whole: its application
// object, its name and the module that its resources come from. Everything else in the
// framework builds on this; it builds on nothing.
struct AFX_MODULE_STATE
{
    CWinApp* m_pCurrentWinApp;
    HINSTANCE m_hCurrentResourceHandle;
    // The application's name, the caption of the message boxes that the
    // framework shows; AfxWinInit sets it, NULL before.
    LPCSTR m_lpszCurrentAppName;
};

AFX_MODULE_STATE* AfxGetModuleState();
// The application object, registered by its constructor; NULL before and after.
CWinApp* AfxGetApp();
// The module that strings, templates and icons are loaded from; AfxWinInit
// sets it.
HINSTANCE AfxGetResourceHandle();
// The application's name, or NULL when there is no application object.
LPCSTR AfxGetAppName();
