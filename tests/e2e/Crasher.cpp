// Says "started" and its process id, then dies of an access violation that
// nothing handles. A crasher that Wine failed to start says nothing. It has
// user32 loaded, as every program with a window has: Windows asks the user
// before it starts the debugger ("Auto" "0") only for such a program.
#include <windows.h>

#include <cstdio>

int main()
{
    std::printf("started\npid: %lu\n", GetCurrentProcessId());
    std::fflush(stdout);
    GetDesktopWindow();

    // Both volatile: the compiler must neither know the address is null (and
    // emit a trap instruction) nor drop the write as unused.
    volatile int* volatile pTarget = NULL;
    *pTarget = 1;
    return 0;
}
