#include "framework/WinApp.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{
// A test program that crashes ends at once and says where. Left to Windows,
// the crash would start the debugger that the AeDebug key under test holds,
// which may be anything, and the run would wait on it.
LONG WINAPI EndOnCrash(EXCEPTION_POINTERS* pInfo)
{
    const ::testing::TestInfo* pTest = ::testing::UnitTest::GetInstance()->current_test_info();
    std::fprintf(stderr, "\ncrashed: exception 0x%08lx at %p in %s.%s\n",
                 static_cast<unsigned long>(pInfo->ExceptionRecord->ExceptionCode),
                 pInfo->ExceptionRecord->ExceptionAddress, pTest != NULL ? pTest->test_suite_name() : "(no test)",
                 pTest != NULL ? pTest->name() : "");
    std::fflush(stderr);
    ::ExitProcess(3);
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
