// Stands in for a post-mortem debugger. Registered as
//   record_debugger.exe OUTPUT -p %ld -e %ld
// it writes to OUTPUT "started" and the command line it was started with, and
// the process id and event handle it parsed from it, then ends the crashed
// process and signals the event, appending what each step answered.
#include "tests/support/TimeScale.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
const UINT kCrashedExitCode = 77;

// Parses a whole decimal number; false for anything else.
bool ParseNumber(const char* psz, unsigned long long& nValue)
{
    if (psz == NULL || *psz < '0' || *psz > '9')
        return false;
    char* pEnd = NULL;
    nValue = std::strtoull(psz, &pEnd, 10);
    return *pEnd == '\0';
}
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    if (__argc < 2)
        return 2;
    FILE* pFile = std::fopen(__argv[1], "w");
    if (pFile == NULL)
        return 3;
    std::fprintf(pFile, "started\ncommand line: %s\n", GetCommandLineA());
    std::fflush(pFile);
    if (__argc != 6 || std::strcmp(__argv[2], "-p") != 0 || std::strcmp(__argv[4], "-e") != 0)
    {
        std::fprintf(pFile, "arguments: not OUTPUT -p PID -e EVENT\n");
        std::fclose(pFile);
        return 2;
    }

    unsigned long long nPid = 0;
    unsigned long long nEvent = 0;
    const bool bPid = ParseNumber(__argv[3], nPid);
    const bool bEvent = ParseNumber(__argv[5], nEvent);
    std::fprintf(pFile, "pid: %s\n", bPid ? __argv[3] : "(not a number)");
    std::fprintf(pFile, "event: %s\n", bEvent ? __argv[5] : "(not a number)");
    std::fflush(pFile);

    // Ended first, so that the crashed process cannot go on to end itself in
    // some other way once the event is signalled.
    BOOL bTerminated = FALSE;
    if (bPid && nPid != 0)
    {
        const HANDLE hProcess = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(nPid));
        if (hProcess != NULL)
        {
            bTerminated = TerminateProcess(hProcess, kCrashedExitCode) &&
                          WaitForSingleObject(hProcess, Scaled(10000)) == WAIT_OBJECT_0;
            CloseHandle(hProcess);
        }
    }
    std::fprintf(pFile, "terminated: %d\n", bTerminated ? 1 : 0);

    BOOL bSignalled = FALSE;
    if (bEvent && nEvent != 0)
    {
        const HANDLE hEvent = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(nEvent));
        bSignalled = SetEvent(hEvent);
        CloseHandle(hEvent);
    }
    std::fprintf(pFile, "event set: %d\n", bSignalled ? 1 : 0);
    std::fclose(pFile);
    return 0;
}
