#include "framework/WinApp.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{
// The exit code of a test program that crashed.
const UINT kCrashed = 3;

// A test program that crashes ends at once, saying where. Left to Windows,
// the crash would start the debugger that the AeDebug key names, and the
// tests write that key: under Wine, winedbg then waits on its dialog, and the
// program never ends.
LONG WINAPI EndOnCrash(EXCEPTION_POINTERS* pInfo)
{
    const ::testing::TestInfo* pTest = ::testing::UnitTest::GetInstance()->current_test_info();
    std::fprintf(stderr, "\ncrashed in %s.%s: exception %08lx at %p\n", pTest != NULL ? pTest->test_suite_name() : "(no test)",
                 pTest != NULL ? pTest->name() : "", pInfo->ExceptionRecord->ExceptionCode,
                 pInfo->ExceptionRecord->ExceptionAddress);
    std::fflush(stdout);
    std::fflush(stderr);
    ::TerminateProcess(::GetCurrentProcess(), kCrashed);
    return EXCEPTION_EXECUTE_HANDLER;
}
}

int main(int argc, char** argv)
{
    ::SetUnhandledExceptionFilter(&EndOnCrash);
    // The tests load strings, templates and icons from their own executable,
    // as the program does from its own.
    AfxWinInit(::GetModuleHandleA(NULL), NULL, ::GetCommandLineA(), SW_SHOWNORMAL);
    ::testing::InitGoogleTest(&argc, argv);
    const int nResult = RUN_ALL_TESTS();
    AfxWinTerm();
    return nResult;
}
