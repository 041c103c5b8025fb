#pragma once

#include <windows.h>

// What the probe does with processes and windows, as Windows sees them:
//   probe run EXE [ARGS...]  starts EXE with CreateProcess, its standard
//                            handles the probe's: says "running: pid N" once
//                            Windows has started it, or "not started: ..."
//                            when it could not; then waits for it and answers
//                            its exit code. It is ended with the probe.
//   probe windows            every top-level window: its process, class,
//                            whether it is visible, and its caption
//   probe children PID       the processes that process PID started
//   probe end PID            ends process PID
//   probe hold               keeps Wine's desktop until the probe is ended
int RunProgram(int argc, char** argv);
int PrintWindows();
int PrintChildren(DWORD dwParentId);
int EndProcess(DWORD dwProcessId);
int HoldDesktop();
