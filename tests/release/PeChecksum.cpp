// Asks Windows' own imagehlp whether the checksum in each named executable's
// PE header is the one it computes, the check that Windows' tools make of a
// shipped program. A file named after "--optional" may be missing: it is
// skipped, and a run that checked no file and failed none ends with
// kSkipped, which ctest tells as a skip.
#include <windows.h>
#include <imagehlp.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
const int kSkipped = 77;

// Wine passes arguments through untouched; a Unix path is the same file on drive Z:.
std::string WindowsPath(std::string path)
{
    if (path.empty() || path[0] != '/')
        return path;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return "Z:" + path;
}
} // namespace

int main(int argc, char** argv)
{
    int failed = 0;
    int checked = 0;
    bool optional = false;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--optional") == 0)
        {
            optional = true;
            continue;
        }
        const std::string path = WindowsPath(argv[i]);
        if (optional && ::GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        {
            std::printf("skipped: %s has not been built\n", path.c_str());
            continue;
        }
        ++checked;
        DWORD header = 0, computed = 0;
        const DWORD result = ::MapFileAndCheckSumA(path.c_str(), &header, &computed);
        if (result != CHECKSUM_SUCCESS)
        {
            std::printf("FAILED: %s: MapFileAndCheckSumA returned %lu\n", path.c_str(), result);
            failed = 1;
        }
        else if (header == 0 || header != computed)
        {
            std::printf("FAILED: %s: header checksum 0x%08lX, computed 0x%08lX\n", path.c_str(), header, computed);
            failed = 1;
        }
        else
            std::printf("ok: %s: checksum 0x%08lX\n", path.c_str(), header);
    }
    return failed != 0 || checked != 0 ? failed : kSkipped;
}
