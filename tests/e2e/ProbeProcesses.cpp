#include "ProbeProcesses.h"

#include "Owned.h"
#include "tests/support/TimeScale.h"

#include <tlhelp32.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
using HandleOwner = Owned<HANDLE, &CloseHandle>;

// What "probe run" answers when Windows did not start the program.
const int kNotStarted = 125;

// One argument as the C run-time and CommandLineToArgvW read it back:
// quoted when it holds blanks or quotes, backslashes doubled only before a
// quote.
std::string Quoted(const std::string& arg)
{
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos)
        return arg;
    std::string quoted = "\"";
    size_t nBackslashes = 0;
    for (const char ch : arg)
    {
        if (ch == '\\')
        {
            ++nBackslashes;
            continue;
        }
        quoted.append(ch == '"' ? 2 * nBackslashes + 1 : nBackslashes, '\\');
        nBackslashes = 0;
        quoted += ch;
    }
    quoted.append(2 * nBackslashes, '\\');
    return quoted + '"';
}

int NotStarted(const char* pszWhat)
{
    std::printf("not started: %s (error %lu)\n", pszWhat, GetLastError());
    std::fflush(stdout);
    return kNotStarted;
}

// When a process started, as a count of 100 ns; 0 when it cannot be asked
// (one that Windows is still making, or has ended).
ULONGLONG StartTime(DWORD dwProcessId)
{
    FILETIME created = {}, exited, kernel, user;
    const HandleOwner process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, dwProcessId));
    if (!process || !GetProcessTimes(process.get(), &created, &exited, &kernel, &user))
        return 0;
    return (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

BOOL CALLBACK PrintWindow(HWND hWnd, LPARAM)
{
    char szClass[128] = {};
    char szCaption[256] = {};
    GetClassNameA(hWnd, szClass, sizeof szClass);
    GetWindowTextA(hWnd, szCaption, sizeof szCaption);
    DWORD dwPid = 0;
    GetWindowThreadProcessId(hWnd, &dwPid);
    std::printf("window %p: pid %lu, class %s, %s, caption \"%s\"\n", static_cast<void*>(hWnd), dwPid, szClass,
                IsWindowVisible(hWnd) ? "visible" : "hidden", szCaption);
    return TRUE;
}
}

int RunProgram(int argc, char** argv)
{
    std::string commandLine;
    for (int i = 0; i < argc; ++i)
        commandLine += (i > 0 ? " " : "") + Quoted(argv[i]);
    std::vector<char> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back('\0');

    // The program goes with the probe: whoever ends the probe ends it too.
    const HandleOwner job(CreateJobObjectA(NULL, NULL));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!job || !SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits))
        return NotStarted("no job object");

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA(NULL, buffer.data(), NULL, NULL, TRUE, CREATE_SUSPENDED, NULL, NULL, &startup, &info))
        return NotStarted(commandLine.c_str());
    const HandleOwner process(info.hProcess);
    const HandleOwner thread(info.hThread);
    if (!AssignProcessToJobObject(job.get(), process.get()))
    {
        const int nResult = NotStarted("not in the job");
        TerminateProcess(process.get(), kNotStarted);
        return nResult;
    }
    // Said before the program runs, so that this line comes before all it writes.
    std::printf("running: pid %lu\n", info.dwProcessId);
    std::fflush(stdout);
    ResumeThread(thread.get());
    WaitForSingleObject(process.get(), INFINITE);
    DWORD dwExitCode = 0;
    GetExitCodeProcess(process.get(), &dwExitCode);
    return static_cast<int>(dwExitCode);
}

int PrintWindows()
{
    return EnumWindows(&PrintWindow, 0) ? 0 : 1;
}

int PrintChildren(DWORD dwParentId)
{
    // Windows reuses the id of a process that has ended, and a process keeps
    // the id of the one that started it: a process started before the parent
    // was started by another process that held its id.
    const ULONGLONG ullParentStart = StartTime(dwParentId);
    const HandleOwner snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (snapshot.get() == INVALID_HANDLE_VALUE)
    {
        std::fprintf(stderr, "no list of processes (error %lu)\n", GetLastError());
        return 1;
    }
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL bMore = Process32First(snapshot.get(), &entry); bMore; bMore = Process32Next(snapshot.get(), &entry))
    {
        if (entry.th32ParentProcessID != dwParentId || entry.th32ProcessID == dwParentId)
            continue;
        const ULONGLONG ullStart = StartTime(entry.th32ProcessID);
        if (ullParentStart == 0 || ullStart == 0 || ullStart >= ullParentStart)
            std::printf("pid %lu: %s\n", entry.th32ProcessID, entry.szExeFile);
    }
    return 0;
}

int EndProcess(DWORD dwProcessId)
{
    const HandleOwner process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, dwProcessId));
    if (!process || !TerminateProcess(process.get(), 1) || WaitForSingleObject(process.get(), Scaled(10000)) != WAIT_OBJECT_0)
    {
        std::fprintf(stderr, "cannot end process %lu (error %lu)\n", dwProcessId, GetLastError());
        return 1;
    }
    return 0;
}

// Wine closes a desktop a second after the last program that used it has
// ended; a program that starts meanwhile gets no display driver, and its
// windows never show. A program that holds the desktop keeps it open.
int HoldDesktop()
{
    if (GetDesktopWindow() == NULL)
    {
        std::fprintf(stderr, "no desktop (error %lu)\n", GetLastError());
        return 1;
    }
    std::printf("holding the desktop\n");
    std::fflush(stdout);
    Sleep(INFINITE);
    return 0;
}
