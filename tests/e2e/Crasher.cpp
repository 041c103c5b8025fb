// Prints its process id, then dies of an access violation that nothing handles.
#include <windows.h>

#include <cstdio>

int main()
{
    std::printf("pid: %lu\n", GetCurrentProcessId());
    std::fflush(stdout);

    // Both volatile: the compiler must neither know the address is null (and
    // emit a trap instruction) nor drop the write as unused.
    volatile int* volatile pTarget = NULL;
    *pTarget = 1;
    return 0;
}
