// Prints its process id, then dies of an access violation that nothing handles.
#include <windows.h>

#include <cstdio>

int main()
{
    std::printf("pid: %lu\n", GetCurrentProcessId());
    std::fflush(stdout);

    // Through a volatile pointer the compiler cannot see the null and emit a
    // trap instruction instead: the write itself must fault.
    int* volatile pTarget = NULL;
    *pTarget = 1;
    return 0;
}
