#include "framework/WinApp.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // The tests load strings, templates and icons from their own executable,
    // as the program does from its own.
    AfxWinInit(::GetModuleHandleA(NULL), NULL, ::GetCommandLineA(), SW_SHOWNORMAL);
    ::testing::InitGoogleTest(&argc, argv);
    const int nResult = RUN_ALL_TESTS();
    AfxWinTerm();
    return nResult;
}
