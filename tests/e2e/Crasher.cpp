// Says "started" and its process id, then dies of an access violation that
// nothing handles. A crasher that Wine failed to start says nothing.
#include <windows.h>

#include <cstdio>

int main()
{
    std::printf("started\npid: %lu\n", GetCurrentProcessId());
    std::fflush(stdout);

    // Both volatile: the compiler must neither know the address is null (and
    // emit a trap instruction) nor drop the write as unused.
    volatile int* volatile pTarget = NULL;
    *pTarget = 1;
    return 0;
}
