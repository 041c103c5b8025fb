#pragma once

// The framework layer: an application object, dialogs with message maps and
// data exchange, a list control, strings and paint contexts.
#include "CmdTarget.h"
#include "DataExchange.h"
#include "Dialog.h"
#include "Help.h"
#include "ListCtrl.h"
#include "ModuleState.h"
#include "PaintDC.h"
#include "String.h"
#include "WinApp.h"
#include "Wnd.h"
