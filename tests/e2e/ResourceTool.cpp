// Lists or deletes the resources of an executable file, with Windows' own
// resource functions:
//   resource_tool list FILE               one "TYPE NAME LANGUAGE" line each
//   resource_tool delete FILE TYPE NAME   deletes every language of TYPE/NAME
// Numeric types and names are written as #NUMBER. The first line is always
// "started": a resource_tool that Wine failed to start says nothing.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
std::string ResourceIdText(LPCSTR pszId)
{
    if (IS_INTRESOURCE(pszId))
        return "#" + std::to_string(reinterpret_cast<ULONG_PTR>(pszId));
    return pszId;
}

// "#5" → MAKEINTRESOURCE(5); anything else is a name and kept as it is.
LPCSTR ResourceIdFromText(const char* pszText)
{
    if (pszText[0] == '#')
        return MAKEINTRESOURCEA(std::atoi(pszText + 1));
    return pszText;
}

struct Listing
{
    std::vector<std::string> lines;
};

BOOL CALLBACK OnLanguage(HMODULE, LPCSTR pszType, LPCSTR pszName, WORD wLanguage, LONG_PTR lParam)
{
    char szLanguage[16];
    std::snprintf(szLanguage, sizeof(szLanguage), "%u", wLanguage);
    reinterpret_cast<Listing*>(lParam)->lines.push_back(ResourceIdText(pszType) + " " + ResourceIdText(pszName) +
                                                        " " + szLanguage);
    return TRUE;
}

BOOL CALLBACK OnName(HMODULE hModule, LPCSTR pszType, LPSTR pszName, LONG_PTR lParam)
{
    EnumResourceLanguagesA(hModule, pszType, pszName, OnLanguage, lParam);
    return TRUE;
}

BOOL CALLBACK OnType(HMODULE hModule, LPSTR pszType, LONG_PTR lParam)
{
    EnumResourceNamesA(hModule, pszType, OnName, lParam);
    return TRUE;
}

bool ListResources(const char* pszFile, Listing& listing)
{
    const HMODULE hModule = LoadLibraryExA(pszFile, NULL, LOAD_LIBRARY_AS_DATAFILE);
    if (hModule == NULL)
        return false;
    EnumResourceTypesA(hModule, OnType, reinterpret_cast<LONG_PTR>(&listing));
    FreeLibrary(hModule);
    return true;
}

struct Resource
{
    std::string type;
    std::string name;
    WORD wLanguage;
    std::vector<BYTE> data;
};

// The id as the resource functions take it: a string, or an integer id.
LPCSTR ResourceIdArg(const std::string& text)
{
    return ResourceIdFromText(text.c_str());
}

bool ReadResources(const char* pszFile, std::vector<Resource>& resources)
{
    const HMODULE hModule = LoadLibraryExA(pszFile, NULL, LOAD_LIBRARY_AS_DATAFILE);
    if (hModule == NULL)
        return false;
    Listing listing;
    EnumResourceTypesA(hModule, OnType, reinterpret_cast<LONG_PTR>(&listing));
    bool bRead = true;
    for (const std::string& line : listing.lines)
    {
        const size_t nFirst = line.find(' ');
        const size_t nLast = line.rfind(' ');
        Resource resource;
        resource.type = line.substr(0, nFirst);
        resource.name = line.substr(nFirst + 1, nLast - nFirst - 1);
        resource.wLanguage = static_cast<WORD>(std::atoi(line.substr(nLast + 1).c_str()));
        const HRSRC hRes = FindResourceExA(hModule, ResourceIdArg(resource.type), ResourceIdArg(resource.name),
                                           resource.wLanguage);
        const HGLOBAL hData = hRes != NULL ? LoadResource(hModule, hRes) : NULL;
        const BYTE* pData = hData != NULL ? static_cast<const BYTE*>(LockResource(hData)) : NULL;
        if (pData == NULL)
        {
            std::fprintf(stderr, "cannot read resource %s\n", line.c_str());
            bRead = false;
            break;
        }
        resource.data.assign(pData, pData + SizeofResource(hModule, hRes));
        resources.push_back(resource);
    }
    FreeLibrary(hModule);
    return bRead;
}

// Wine's UpdateResource without data does not remove a resource the file
// already has: EndUpdateResource merges the file's own resources back in.
// So every resource is dropped and all but the deleted one written back.
int DeleteResource(const char* pszFile, const char* pszType, const char* pszName)
{
    std::vector<Resource> resources;
    if (!ReadResources(pszFile, resources))
    {
        std::fprintf(stderr, "cannot read the resources of %s: error %lu\n", pszFile, GetLastError());
        return 1;
    }

    const HANDLE hUpdate = BeginUpdateResourceA(pszFile, TRUE);
    if (hUpdate == NULL)
    {
        std::fprintf(stderr, "BeginUpdateResource failed: error %lu\n", GetLastError());
        return 1;
    }
    int nDeleted = 0;
    for (Resource& resource : resources)
    {
        if (resource.type == pszType && resource.name == pszName)
        {
            std::printf("deleted %s %s %u\n", pszType, pszName, resource.wLanguage);
            ++nDeleted;
            continue;
        }
        if (!UpdateResourceA(hUpdate, ResourceIdArg(resource.type), ResourceIdArg(resource.name), resource.wLanguage,
                             resource.data.data(), static_cast<DWORD>(resource.data.size())))
        {
            std::fprintf(stderr, "UpdateResource failed for %s %s: error %lu\n", resource.type.c_str(),
                         resource.name.c_str(), GetLastError());
            EndUpdateResourceA(hUpdate, TRUE);
            return 1;
        }
    }
    if (nDeleted == 0)
    {
        std::fprintf(stderr, "%s has no resource %s %s\n", pszFile, pszType, pszName);
        EndUpdateResourceA(hUpdate, TRUE);
        return 1;
    }
    if (!EndUpdateResourceA(hUpdate, FALSE))
    {
        std::fprintf(stderr, "EndUpdateResource failed: error %lu\n", GetLastError());
        return 1;
    }
    return 0;
}
}

int main(int argc, char** argv)
{
    std::printf("started\n");
    std::fflush(stdout);
    if (argc == 3 && std::strcmp(argv[1], "list") == 0)
    {
        Listing listing;
        if (!ListResources(argv[2], listing))
        {
            std::fprintf(stderr, "cannot load %s: error %lu\n", argv[2], GetLastError());
            return 1;
        }
        for (const std::string& line : listing.lines)
            std::printf("%s\n", line.c_str());
        return 0;
    }
    if (argc == 5 && std::strcmp(argv[1], "delete") == 0)
        return DeleteResource(argv[2], argv[3], argv[4]);

    std::fprintf(stderr, "usage: resource_tool list FILE | resource_tool delete FILE TYPE NAME\n");
    return 2;
}
