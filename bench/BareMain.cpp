// bare_dialog naive|suspended: the bare dialog as a program of its own, for
// timing its start against Vantrel's.
#include "BareDialog.h"

#include <cstring>

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR lpCmdLine, int)
{
    BareFill fill;
    if (std::strcmp(lpCmdLine, "naive") == 0)
        fill = BareFill::Naive;
    else if (std::strcmp(lpCmdLine, "suspended") == 0)
        fill = BareFill::Suspended;
    else
        return 2;
    return RunBareDialog(hInstance, fill) == -1 ? 1 : 0;
}
