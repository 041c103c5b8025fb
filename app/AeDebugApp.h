#pragma once

#include "framework/Afx.h"

// The application: runs the main dialog modally and then ends the program.
class CAeDebugApp : public CWinApp
{
public:
    CAeDebugApp();

    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};
