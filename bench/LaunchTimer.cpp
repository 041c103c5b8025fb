// launch_timer ROWS RUNS WARMUPS LABEL EXE ARG [LABEL EXE ARG ...]
// launch_timer ROWS
//
// Times programs from their start until their dialog captioned "Vantrel" is
// visible with ROWS rows in its list, and closes it again. The programs take
// turns, run by run, so that whatever else the machine does falls on all of
// them alike; the first WARMUPS rounds are not counted. ARG "-" means none.
//
// Prints "run ROUND LABEL MS" per counted run and "median LABEL MS" per
// program on standard output, progress on standard error. Before timing it
// checks that the AeDebug key holds ROWS listed values (exit code 3 if not);
// given ROWS alone, it checks only that.
#include "Handles.h"
#include "Timing.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
const int kListId = 1002;
const double kGiveUpMs = 60000;

struct Program
{
    std::string label;
    std::string commandLine;
    std::vector<double> ms;
};

long ListedValues()
{
    BenchKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, AeDebugKeyPath(), KEY_READ) != ERROR_SUCCESS)
        return -1;
    long nRows = 0;
    char szName[260];
    for (DWORD nIndex = 0;; ++nIndex)
    {
        DWORD cchName = sizeof szName;
        if (::RegEnumValueA(key.Get(), nIndex, szName, &cchName, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
            break;
        if (IsListedValueName(szName))
            ++nRows;
    }
    return nRows;
}

// The visible dialog captioned "Vantrel" that belongs to the process.
HWND FindVisibleDialog(DWORD dwProcessId)
{
    for (HWND hWnd = NULL; (hWnd = ::FindWindowExA(NULL, hWnd, "#32770", "Vantrel")) != NULL;)
    {
        DWORD dwOwner = 0;
        ::GetWindowThreadProcessId(hWnd, &dwOwner);
        if (dwOwner == dwProcessId && ::IsWindowVisible(hWnd))
            return hWnd;
    }
    return NULL;
}

// The rows of the dialog's list; -1 while the dialog does not answer.
long ListRows(HWND hDlg)
{
    const HWND hList = ::GetDlgItem(hDlg, kListId);
    DWORD_PTR nCount = 0;
    if (hList == NULL ||
        !::SendMessageTimeoutA(hList, LVM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &nCount))
        return -1;
    return static_cast<long>(nCount);
}

// Milliseconds from just before the start to the dialog shown with all its
// rows, or a negative number after printing why not.
double TimeOneStart(const Program& program, long nRows)
{
    std::vector<char> commandLine(program.commandLine.begin(), program.commandLine.end());
    commandLine.push_back('\0');
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};

    LARGE_INTEGER start;
    ::QueryPerformanceCounter(&start);
    if (!::CreateProcessA(NULL, commandLine.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi))
    {
        std::fprintf(stderr, "launch_timer: cannot start %s (error %lu)\n", program.commandLine.c_str(),
                     ::GetLastError());
        return -1;
    }
    const BenchHandle process(pi.hProcess);
    const BenchHandle thread(pi.hThread);

    LARGE_INTEGER now;
    HWND hDlg = NULL;
    long nSeen = -1;
    for (;;)
    {
        hDlg = FindVisibleDialog(pi.dwProcessId);
        if (hDlg != NULL && (nSeen = ListRows(hDlg)) == nRows)
            break;
        // The millisecond between two looks; it ends early if the program does.
        if (::WaitForSingleObject(process.Get(), 1) == WAIT_OBJECT_0)
        {
            std::fprintf(stderr, "launch_timer: %s ended without showing its dialog\n", program.label.c_str());
            return -1;
        }
        ::QueryPerformanceCounter(&now);
        if (Milliseconds(start, now) > kGiveUpMs)
        {
            std::fprintf(stderr, "launch_timer: %s showed no dialog with %ld rows (last seen: %ld)\n",
                         program.label.c_str(), nRows, nSeen);
            ::TerminateProcess(process.Get(), 1);
            return -1;
        }
    }
    ::QueryPerformanceCounter(&now);
    const double ms = Milliseconds(start, now);

    ::PostMessageA(hDlg, WM_COMMAND, IDCANCEL, 0);
    if (::WaitForSingleObject(process.Get(), 30000) != WAIT_OBJECT_0)
    {
        std::fprintf(stderr, "launch_timer: %s did not end after Cancel\n", program.label.c_str());
        ::TerminateProcess(process.Get(), 1);
        return -1;
    }
    return ms;
}

// Wine's loader can fail now and then to start a process; such starts are retried.
double TimeStart(const Program& program, long nRows)
{
    for (int nAttempt = 1;; ++nAttempt)
    {
        const double ms = TimeOneStart(program, nRows);
        if (ms >= 0 || nAttempt == 3)
            return ms;
        std::fprintf(stderr, "launch_timer: retrying %s\n", program.label.c_str());
        ::Sleep(500);
    }
}
}

int main(int argc, char** argv)
{
    if (argc != 2 && (argc < 7 || (argc - 4) % 3 != 0))
    {
        std::fprintf(stderr, "usage: launch_timer ROWS [RUNS WARMUPS LABEL EXE ARG [LABEL EXE ARG ...]]\n");
        return 2;
    }
    const long nRows = std::atol(argv[1]);
    const int nRuns = argc > 2 ? std::atoi(argv[2]) : 0;
    const int nWarmups = argc > 3 ? std::atoi(argv[3]) : 0;
    std::vector<Program> programs;
    for (int i = 4; i < argc; i += 3)
    {
        Program program;
        program.label = argv[i];
        program.commandLine = std::string("\"") + argv[i + 1] + "\"";
        if (std::string(argv[i + 2]) != "-")
            program.commandLine += std::string(" ") + argv[i + 2];
        programs.push_back(program);
    }

    const long nListed = ListedValues();
    if (nListed != nRows)
    {
        std::fprintf(stderr, "launch_timer: the AeDebug key lists %ld values, not %ld\n", nListed, nRows);
        return 3;
    }

    for (int nRound = 0; nRound < nWarmups + nRuns; ++nRound)
    {
        const bool bCounted = nRound >= nWarmups;
        std::fprintf(stderr, "  %ld rows, %s %d/%d:", nRows, bCounted ? "run" : "warm-up",
                     bCounted ? nRound - nWarmups + 1 : nRound + 1, bCounted ? nRuns : nWarmups);
        for (Program& program : programs)
        {
            const double ms = TimeStart(program, nRows);
            if (ms < 0)
                return 1;
            std::fprintf(stderr, " %s %.1f ms", program.label.c_str(), ms);
            if (bCounted)
            {
                program.ms.push_back(ms);
                std::printf("run %d %s %.3f\n", nRound - nWarmups + 1, program.label.c_str(), ms);
            }
        }
        std::fprintf(stderr, "\n");
        std::fflush(stdout);
    }
    for (const Program& program : programs)
        std::printf("median %s %.3f\n", program.label.c_str(), Median(program.ms));
    return 0;
}
