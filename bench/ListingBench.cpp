// listing_bench ROWS ROUNDS BUDGET_MS SUBJECT...
//
// Times the listing alone, inside one process, once the dialog is up: Vantrel's
// own CAeDebugDlg::RefreshDebuggerList (SUBJECT vantrel) against the bare
// dialog's fill, naive and with drawing suspended (naive, suspended). Each
// round opens each dialog in turn and times one listing in it once it is
// shown; the listing made while it opens is not counted. A subject whose timed
// listings add up to BUDGET_MS is not opened again: a list view that is
// visible can take tens of milliseconds a row under Wine. For each listing it
// measures the call alone and the call followed by drawing what it left to
// draw (RedrawWindow with RDW_UPDATENOW).
//
// Prints "listing SUBJECT CALL_MS DRAWN_MS LISTINGS" with the medians.
#include "BareDialog.h"
#include "Timing.h"

#include "aedebug/AeDebugDlg.h"
#include "framework/WinApp.h"
#include "res/resource.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{
// RefreshDebuggerList is for the dialog itself and its descendants.
class CTimedAeDebugDlg : public CAeDebugDlg
{
public:
    void Refresh() { RefreshDebuggerList(); }
};

struct Subject
{
    std::string label;
    std::function<INT_PTR()> run;             // opens the dialog and returns once it is closed
    std::function<void(HWND hDlg)> listing;   // the listing being timed
    std::vector<double> callMs;
    std::vector<double> drawnMs;
};

struct Session
{
    Subject* pSubject = NULL;
    long nRows = 0;
    bool bDone = false;
    std::string error;
};
Session g_session;

BOOL CALLBACK FindShownDialog(HWND hWnd, LPARAM lParam)
{
    char szClass[16] = {};
    char szText[16] = {};
    ::GetClassNameA(hWnd, szClass, sizeof szClass);
    ::GetWindowTextA(hWnd, szText, sizeof szText);
    if (lstrcmpA(szClass, "#32770") == 0 && lstrcmpA(szText, "Vantrel") == 0 && ::IsWindowVisible(hWnd))
    {
        *reinterpret_cast<HWND*>(lParam) = hWnd;
        return FALSE;
    }
    return TRUE;
}

void RedrawNow(HWND hDlg)
{
    ::RedrawWindow(hDlg, NULL, NULL, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// Runs on the dialog's own thread, from its message loop, as a thread timer:
// once the dialog is shown, it times the listings and closes the dialog.
void CALLBACK OnTimer(HWND, UINT, UINT_PTR nIdEvent, DWORD)
{
    HWND hDlg = NULL;
    ::EnumThreadWindows(::GetCurrentThreadId(), &FindShownDialog, reinterpret_cast<LPARAM>(&hDlg));
    if (hDlg == NULL)
        return;
    ::KillTimer(NULL, nIdEvent);

    Subject& subject = *g_session.pSubject;
    RedrawNow(hDlg);
    LARGE_INTEGER start;
    LARGE_INTEGER listed;
    LARGE_INTEGER drawn;
    ::QueryPerformanceCounter(&start);
    subject.listing(hDlg);
    ::QueryPerformanceCounter(&listed);
    RedrawNow(hDlg);
    ::QueryPerformanceCounter(&drawn);
    subject.callMs.push_back(Milliseconds(start, listed));
    subject.drawnMs.push_back(Milliseconds(start, drawn));
    const long nSeen = static_cast<long>(::SendDlgItemMessageA(hDlg, IDC_DEBUGGER_LIST, LVM_GETITEMCOUNT, 0, 0));
    if (nSeen != g_session.nRows)
        g_session.error = subject.label + " listed " + std::to_string(nSeen) + " rows, not " +
                          std::to_string(g_session.nRows);
    g_session.bDone = true;
    ::PostMessageA(hDlg, WM_COMMAND, IDCANCEL, 0);
}

bool RunSession(Subject& subject, long nRows)
{
    g_session.pSubject = &subject;
    g_session.nRows = nRows;
    g_session.bDone = false;
    const UINT_PTR nTimer = ::SetTimer(NULL, 0, 10, &OnTimer);
    subject.run();
    ::KillTimer(NULL, nTimer);
    if (!g_session.bDone && g_session.error.empty())
        g_session.error = subject.label + ": the dialog was not shown";
    return g_session.error.empty();
}

double Sum(const std::vector<double>& values)
{
    double sum = 0;
    for (double value : values)
        sum += value;
    return sum;
}
}

int main(int argc, char** argv)
{
    if (argc < 5)
    {
        std::fprintf(stderr, "usage: listing_bench ROWS ROUNDS BUDGET_MS vantrel|naive|suspended...\n");
        return 2;
    }
    const long nRows = std::atol(argv[1]);
    const int nRounds = std::atoi(argv[2]);
    const double budgetMs = std::atof(argv[3]);

    // Strings, templates and icons come from this executable, as the program's
    // come from its own.
    const HINSTANCE hInstance = ::GetModuleHandleA(NULL);
    AfxWinInit(hInstance, NULL, ::GetCommandLineA(), SW_SHOWNORMAL);

    CTimedAeDebugDlg* pVantrel = NULL;
    std::vector<Subject> subjects;
    for (int i = 4; i < argc; ++i)
    {
        Subject subject;
        subject.label = argv[i];
        if (subject.label == "vantrel")
        {
            subject.run = [&] {
                CTimedAeDebugDlg dlg;
                pVantrel = &dlg;
                const INT_PTR nResult = dlg.DoModal();
                pVantrel = NULL;
                return nResult;
            };
            subject.listing = [&](HWND) { pVantrel->Refresh(); };
        }
        else if (subject.label == "naive" || subject.label == "suspended")
        {
            const BareFill fill = subject.label == "naive" ? BareFill::Naive : BareFill::Suspended;
            subject.run = [=] { return RunBareDialog(hInstance, fill); };
            subject.listing = [=](HWND hDlg) { FillDebuggerList(hDlg, fill); };
        }
        else
        {
            std::fprintf(stderr, "listing_bench: no subject %s\n", argv[i]);
            return 2;
        }
        subjects.push_back(subject);
    }

    int nResult = 0;
    for (int nRound = 1; nRound <= nRounds && nResult == 0; ++nRound)
    {
        std::fprintf(stderr, "  %ld rows, in-process round %d/%d:", nRows, nRound, nRounds);
        for (Subject& subject : subjects)
        {
            if (Sum(subject.callMs) >= budgetMs)
                continue;
            if (!RunSession(subject, nRows))
            {
                std::fprintf(stderr, "\nlisting_bench: %s\n", g_session.error.c_str());
                nResult = 1;
                break;
            }
            std::fprintf(stderr, " %s %.1f ms", subject.label.c_str(), subject.callMs.back());
        }
        std::fprintf(stderr, "\n");
    }
    if (nResult == 0)
        for (const Subject& subject : subjects)
            std::printf("listing %s %.3f %.3f %u\n", subject.label.c_str(), Median(subject.callMs),
                        Median(subject.drawnMs), static_cast<unsigned>(subject.callMs.size()));
    AfxWinTerm();
    return nResult;
}
