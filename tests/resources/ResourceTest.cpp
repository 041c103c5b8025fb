#include <windows.h>
#include <winver.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
const WORD kEnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

// Wine passes arguments through untouched; a Unix path is the same file on drive Z:.
std::string WindowsPath(std::string path)
{
    if (path.empty() || path[0] != '/')
        return path;
    std::replace(path.begin(), path.end(), '/', '\\');
    return "Z:" + path;
}

struct Target
{
    std::string name;
    std::string path;
    bool skipIfMissing;
};

void PrintTo(const Target& target, std::ostream* os)
{
    *os << target.name << " " << target.path;
}

// The command line names the 64-bit Vantrel.exe, then the 32-bit one.
std::vector<Target> Targets()
{
    std::vector<std::string> paths;
    for (int i = 1; i < __argc; ++i)
        if (__argv[i][0] != '-')
            paths.push_back(WindowsPath(__argv[i]));
    paths.resize(2);
    return { { "x64", paths[0], false }, { "x86", paths[1], true } };
}

std::string Hex(const std::vector<BYTE>& bytes, size_t begin = 0, size_t end = SIZE_MAX)
{
    end = std::min(end, bytes.size());
    std::string text;
    char sz[8];
    for (size_t i = begin; i < end; ++i)
    {
        std::snprintf(sz, sizeof sz, "%02x", bytes[i]);
        if (i != begin)
            text += (i - begin) % 16 ? " " : "\n";
        text += sz;
    }
    return text;
}

template <typename T>
std::string Num(T value)
{
    static_assert(std::is_integral<T>::value, "a number");
    char sz[48];
    if (value < 0)
        std::snprintf(sz, sizeof sz, "%lld", static_cast<long long>(value));
    else
        std::snprintf(sz, sizeof sz, "%llu (0x%llX)", static_cast<unsigned long long>(value),
                      static_cast<unsigned long long>(value));
    return sz;
}

// UTF-16 text as a C literal would spell it, so that every character shows.
std::string Shown(const std::wstring& text)
{
    std::string shown;
    for (wchar_t c : text)
    {
        if (c == L'\\')
            shown += "\\\\";
        else if (c == L'"')
            shown += "\\\"";
        else if (c == L'\n')
            shown += "\\n";
        else if (c >= 0x20 && c < 0x7F)
            shown += static_cast<char>(c);
        else
        {
            char sz[16];
            std::snprintf(sz, sizeof sz, "\\x{%04X}", static_cast<unsigned>(c));
            shown += sz;
        }
    }
    return shown;
}

std::wstring Widen(const char* text)
{
    return std::wstring(text, text + std::strlen(text));
}

std::string ResName(LPCSTR name)
{
    return IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name)) : std::string(name);
}

std::string TypeName(LPCSTR type)
{
    static const std::map<ULONG_PTR, const char*> kNames = {
        { 3, "RT_ICON" },     { 5, "RT_DIALOG" },   { 6, "RT_STRING" },   { 14, "RT_GROUP_ICON" },
        { 16, "RT_VERSION" }, { 24, "RT_MANIFEST" }, { 2, "RT_BITMAP" }, { 4, "RT_MENU" },
        { 9, "RT_ACCELERATOR" }, { 1, "RT_CURSOR" }, { 12, "RT_GROUP_CURSOR" },
    };
    if (IS_INTRESOURCE(type))
    {
        auto it = kNames.find(reinterpret_cast<ULONG_PTR>(type));
        if (it != kNames.end())
            return it->second;
    }
    return ResName(type);
}

// Little-endian fields of a resource, read without ever going past its end.
class Reader
{
public:
    explicit Reader(const std::vector<BYTE>& bytes, size_t pos = 0) : m_bytes(bytes), m_pos(pos) {}

    size_t Pos() const { return m_pos; }
    void Seek(size_t pos) { m_pos = pos; }
    bool Overran() const { return m_overran; }
    void Align4() { m_pos = (m_pos + 3) & ~static_cast<size_t>(3); }

    BYTE Byte() { return static_cast<BYTE>(Take(1)); }
    WORD Word() { return static_cast<WORD>(Take(2)); }
    SHORT Short() { return static_cast<SHORT>(Take(2)); }
    DWORD Dword() { return Take(4); }
    LONG Long() { return static_cast<LONG>(Take(4)); }
    std::wstring Sz()
    {
        std::wstring text;
        for (WORD c; (c = Word()) != 0;)
            text += static_cast<wchar_t>(c);
        return text;
    }
    std::wstring Chars(size_t count)
    {
        std::wstring text;
        while (count-- > 0 && !m_overran)
            text += static_cast<wchar_t>(Word());
        return text;
    }

private:
    DWORD Take(size_t n)
    {
        if (m_pos > m_bytes.size() || m_bytes.size() - m_pos < n)
        {
            m_overran = true;
            m_pos = m_bytes.size();
            return 0;
        }
        DWORD value = 0;
        for (size_t i = 0; i < n; ++i)
            value |= static_cast<DWORD>(m_bytes[m_pos + i]) << (8 * i);
        m_pos += n;
        return value;
    }

    const std::vector<BYTE>& m_bytes;
    size_t m_pos;
    bool m_overran = false;
};

// A name in a dialog template: 0xFFFF and an ordinal, or text (empty for none).
struct SzOrOrd
{
    bool ordinal = false;
    WORD id = 0;
    std::wstring text;
};

SzOrOrd Ord(WORD id)
{
    return SzOrOrd{ true, id, {} };
}

SzOrOrd Str(const char* text)
{
    return SzOrOrd{ false, 0, Widen(text) };
}

SzOrOrd ReadSzOrOrd(Reader& reader)
{
    const size_t pos = reader.Pos();
    if (reader.Word() == 0xFFFF)
        return Ord(reader.Word());
    reader.Seek(pos);
    return SzOrOrd{ false, 0, reader.Sz() };
}

std::string Describe(const SzOrOrd& value)
{
    if (value.ordinal)
        return "ordinal " + Num(value.id);
    return "\"" + Shown(value.text) + "\"";
}

// Compared values of one structure, listed all together with its bytes when any differs.
struct Field
{
    const char* name;
    std::string actual;
    std::string expected;
};

void ExpectFields(const std::string& what, const std::vector<Field>& fields, const std::string& bytes)
{
    std::ostringstream wrong;
    for (const Field& field : fields)
        if (field.actual != field.expected)
            wrong << "  " << field.name << ": expected " << field.expected << ", found " << field.actual << "\n";
    if (!wrong.str().empty())
        ADD_FAILURE() << what << ":\n" << wrong.str() << "bytes:\n" << bytes;
}

class ResourceTest : public ::testing::TestWithParam<Target>
{
protected:
    void SetUp() override
    {
        const Target& target = GetParam();
        ASSERT_FALSE(target.path.empty()) << "the command line names no " << target.name << " Vantrel.exe";
        if (::GetFileAttributesA(target.path.c_str()) == INVALID_FILE_ATTRIBUTES)
        {
            if (target.skipIfMissing)
                GTEST_SKIP() << target.path << " has not been built";
            FAIL() << target.path << " does not exist";
        }
        m_path = target.path;
        m_hModule = ::LoadLibraryExA(m_path.c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(m_hModule, nullptr) << "LoadLibraryExA(" << m_path << ") failed, error " << ::GetLastError();
    }

    void TearDown() override
    {
        if (m_hModule != NULL)
            ::FreeLibrary(m_hModule);
    }

    // The bytes of a resource in English (United States); a failure and no
    // bytes when the file has no such resource.
    std::vector<BYTE> Resource(LPCSTR type, LPCSTR name) const
    {
        const std::string what = TypeName(type) + " " + ResName(name) + " in language 0x0409";
        HRSRC hRes = ::FindResourceExA(m_hModule, type, name, kEnglishUs);
        if (hRes == NULL)
        {
            ADD_FAILURE() << "no " << what << " (error " << ::GetLastError() << ")";
            return {};
        }
        const DWORD cb = ::SizeofResource(m_hModule, hRes);
        HGLOBAL hData = ::LoadResource(m_hModule, hRes);
        const BYTE* p = static_cast<const BYTE*>(::LockResource(hData));
        if (p == nullptr)
        {
            ADD_FAILURE() << "cannot load " << what;
            return {};
        }
        return std::vector<BYTE>(p, p + cb);
    }

    std::vector<std::string> Names(LPCSTR type) const
    {
        std::vector<std::string> names;
        ::EnumResourceNamesA(m_hModule, type, &CollectName, reinterpret_cast<LONG_PTR>(&names));
        std::sort(names.begin(), names.end());
        return names;
    }

    static BOOL CALLBACK CollectName(HMODULE, LPCSTR, LPSTR name, LONG_PTR param)
    {
        reinterpret_cast<std::vector<std::string>*>(param)->push_back(ResName(name));
        return TRUE;
    }

    HMODULE m_hModule = NULL;
    std::string m_path;
};

std::wstring StringFromBlock(const std::vector<BYTE>& block, UINT index, bool& overran)
{
    Reader reader(block);
    for (UINT i = 0; i < index; ++i)
    {
        const WORD cch = reader.Word();
        reader.Seek(reader.Pos() + 2 * cch);
    }
    std::wstring text = reader.Chars(reader.Word());
    overran = reader.Overran();
    return text;
}

struct StringCase
{
    UINT id;
    const char* text; // nullptr: any text that is not empty
};

const StringCase kStrings[] = {
    { 1, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug" },
    { 2, "Auto" },
    { 3, "UserDebuggerHotKey" },
    { 4, "Debugger" },
    { 5, "Debugger" },
    { 6, "Command Line" },
    { 7, "Previous debugger" },
    { 8, nullptr },
    { 102, nullptr },
};

TEST_P(ResourceTest, StringTable)
{
    for (const StringCase& c : kStrings)
    {
        SCOPED_TRACE("string " + std::to_string(c.id));
        // Sixteen strings to a block, block n holding ids 16(n-1) to 16(n-1)+15.
        const std::vector<BYTE> block = Resource(RT_STRING, MAKEINTRESOURCEA(c.id / 16 + 1));
        if (block.empty())
            continue;
        bool overran = false;
        const std::wstring text = StringFromBlock(block, c.id % 16, overran);
        EXPECT_FALSE(overran) << "the block ends inside string " << c.id << ":\n" << Hex(block);

        char szLoaded[4096] = {};
        const int cchLoaded = ::LoadStringA(m_hModule, c.id, szLoaded, sizeof szLoaded);
        const std::wstring loaded = Widen(szLoaded);
        if (c.text == nullptr)
        {
            EXPECT_FALSE(text.empty()) << "block:\n" << Hex(block);
            EXPECT_GT(cchLoaded, 0) << "LoadStringA";
        }
        else
        {
            EXPECT_EQ(Shown(text), Shown(Widen(c.text))) << "in the block:\n" << Hex(block);
            EXPECT_EQ(Shown(loaded), Shown(Widen(c.text))) << "from LoadStringA";
            EXPECT_EQ(cchLoaded, static_cast<int>(std::strlen(c.text))) << "LoadStringA's length";
        }
        EXPECT_EQ(Shown(loaded), Shown(text)) << "LoadStringA and the block differ";
    }
}

struct ExpectedItem
{
    const char* name;
    DWORD id;
    SzOrOrd windowClass;
    SzOrOrd text; // empty text and no ordinal: two lines, each not empty
    SHORT x, y, cx, cy;
    DWORD style;
};

const ExpectedItem kDialogItems[] = {
    { "Set button", IDOK, Ord(0x0080), Str("&Set"), 202, 145, 42, 14, 0x50010001 },
    { "Quit button", IDCANCEL, Ord(0x0080), Str("&Quit"), 246, 145, 42, 14, 0x50010000 },
    { "list label", 0xFFFFFFFF, Ord(0x0082), Str("Registered Debuggers : "), 4, 3, 196, 8, 0x50020000 },
    { "selection check box", 1001, Ord(0x0080), Str("Allow selection of debugger before debug"), 4, 121, 194, 10,
      0x50010003 },
    { "two-line note", 0xFFFFFFFF, Ord(0x0082), Str(""), 26, 142, 101, 17, 0x50020001 },
    { "debugger list", 1002, Str("SysListView32"), Str("List1"), 3, 13, 285, 104, 0x5081000D },
    { "icon", 0xFFFFFFFF, Ord(0x0082), Ord(128), 2, 136, 20, 20, 0x50000803 },
};

std::string DescribeTwoLines(const SzOrOrd& text)
{
    const size_t nl = text.text.find(L'\n');
    if (!text.ordinal && nl != std::wstring::npos && nl > 0 && nl + 1 < text.text.size() &&
        text.text.find(L'\n', nl + 1) == std::wstring::npos)
        return "two lines, each not empty";
    return Describe(text);
}

TEST_P(ResourceTest, DialogTemplate)
{
    const std::vector<BYTE> dlg = Resource(RT_DIALOG, MAKEINTRESOURCEA(102));
    if (dlg.empty())
        return;
    Reader reader(dlg);
    const WORD dlgVer = reader.Word();
    const WORD signature = reader.Word();
    const DWORD helpID = reader.Dword();
    const DWORD exStyle = reader.Dword();
    const DWORD style = reader.Dword();
    const WORD cDlgItems = reader.Word();
    const SHORT x = reader.Short(), y = reader.Short(), cx = reader.Short(), cy = reader.Short();
    const SzOrOrd menu = ReadSzOrOrd(reader);
    const SzOrOrd windowClass = ReadSzOrOrd(reader);
    const std::wstring title = reader.Sz();
    // The font follows only with DS_SETFONT, which the style must have.
    const WORD pointSize = reader.Word();
    const WORD weight = reader.Word();
    const BYTE italic = reader.Byte();
    const BYTE charset = reader.Byte();
    const std::wstring typeface = reader.Sz();
    const size_t headerEnd = reader.Pos();
    ASSERT_FALSE(reader.Overran()) << "the template ends inside its header:\n" << Hex(dlg);
    ExpectFields("dialog 102",
                 {
                     { "dlgVer", Num(dlgVer), Num(1) },
                     { "signature", Num(signature), Num(0xFFFF) },
                     { "helpID", Num(helpID), Num(0) },
                     { "exStyle", Num(exStyle), Num(0x00040000) },
                     { "style", Num(style), Num(0x90CA00C0) },
                     { "cDlgItems", Num(cDlgItems), Num(std::size(kDialogItems)) },
                     { "x", Num(x), Num(0) },
                     { "y", Num(y), Num(0) },
                     { "cx", Num(cx), Num(291) },
                     { "cy", Num(cy), Num(162) },
                     { "menu", Describe(menu), Describe(Str("")) },
                     { "window class", Describe(windowClass), Describe(Str("")) },
                     { "caption", "\"" + Shown(title) + "\"", "\"Vantrel\"" },
                     { "point size", Num(pointSize), Num(8) },
                     { "weight", Num(weight), Num(0) },
                     { "italic", Num(italic), Num(0) },
                     { "charset", Num(charset), Num(1) },
                     { "typeface", "\"" + Shown(typeface) + "\"", "\"MS Sans Serif\"" },
                 },
                 Hex(dlg, 0, headerEnd));

    for (size_t i = 0; i < cDlgItems; ++i)
    {
        reader.Align4();
        const size_t begin = reader.Pos();
        const DWORD itemHelpID = reader.Dword();
        const DWORD itemExStyle = reader.Dword();
        const DWORD itemStyle = reader.Dword();
        const SHORT itemX = reader.Short(), itemY = reader.Short(), itemCx = reader.Short(), itemCy = reader.Short();
        const DWORD id = reader.Dword();
        const SzOrOrd itemClass = ReadSzOrOrd(reader);
        const SzOrOrd text = ReadSzOrOrd(reader);
        const WORD extraCount = reader.Word();
        reader.Seek(reader.Pos() + extraCount);
        const std::string what = "dialog 102, item " + std::to_string(i + 1);
        ASSERT_FALSE(reader.Overran()) << what << ": the template ends inside it:\n" << Hex(dlg, begin);
        if (i >= std::size(kDialogItems))
        {
            ADD_FAILURE() << what << " is one too many: " << Describe(itemClass) << " " << Describe(text) << "\n"
                          << Hex(dlg, begin, reader.Pos());
            continue;
        }
        const ExpectedItem& item = kDialogItems[i];
        const bool twoLines = !item.text.ordinal && item.text.text.empty();
        ExpectFields(what + " (" + item.name + ")",
                     {
                         { "helpID", Num(itemHelpID), Num(0) },
                         { "exStyle", Num(itemExStyle), Num(0) },
                         { "style", Num(itemStyle), Num(item.style) },
                         { "x", Num(itemX), Num(item.x) },
                         { "y", Num(itemY), Num(item.y) },
                         { "cx", Num(itemCx), Num(item.cx) },
                         { "cy", Num(itemCy), Num(item.cy) },
                         { "id", Num(id), Num(item.id) },
                         { "window class", Describe(itemClass), Describe(item.windowClass) },
                         { "text", twoLines ? DescribeTwoLines(text) : Describe(text),
                           twoLines ? "two lines, each not empty" : Describe(item.text) },
                         { "creation data bytes", Num(extraCount), Num(0) },
                     },
                     Hex(dlg, begin, reader.Pos()));
    }
}

TEST_P(ResourceTest, Icon)
{
    EXPECT_EQ(Names(RT_GROUP_ICON), std::vector<std::string>{ "#128" }) << "the icon groups";
    const std::vector<BYTE> group = Resource(RT_GROUP_ICON, MAKEINTRESOURCEA(128));
    if (group.empty())
        return;
    Reader reader(group);
    const WORD reserved = reader.Word();
    const WORD type = reader.Word();
    const WORD count = reader.Word();
    const BYTE width = reader.Byte();
    const BYTE height = reader.Byte();
    const BYTE colorCount = reader.Byte();
    const BYTE entryReserved = reader.Byte();
    const WORD planes = reader.Word();
    const WORD bitCount = reader.Word();
    const DWORD bytesInRes = reader.Dword();
    const WORD id = reader.Word();
    ASSERT_FALSE(reader.Overran()) << "the group ends inside its first entry:\n" << Hex(group);
    ExpectFields("icon group 128",
                 {
                     { "reserved", Num(reserved), Num(0) },
                     { "type", Num(type), Num(1) },
                     { "count", Num(count), Num(1) },
                     { "width", Num(width), Num(32) },
                     { "height", Num(height), Num(32) },
                     { "colour count", Num(colorCount), Num(0) },
                     { "entry reserved", Num(entryReserved), Num(0) },
                     { "planes", Num(planes), Num(1) },
                     { "bit count", Num(bitCount), Num(8) },
                     { "group size", Num(group.size()), Num(reader.Pos()) },
                 },
                 Hex(group));
    EXPECT_EQ(Names(RT_ICON), std::vector<std::string>{ "#" + std::to_string(id) })
        << "the icon images: the group's only one";

    std::vector<BYTE> image = Resource(RT_ICON, MAKEINTRESOURCEA(id));
    if (image.empty())
        return;
    // A DIB whose height counts the colour image and the 1-bit mask below it.
    const size_t expectedSize = sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD) + 32 * 32 + 32 * 4;
    Reader dib(image);
    const DWORD biSize = dib.Dword();
    const LONG biWidth = dib.Long();
    const LONG biHeight = dib.Long();
    const WORD biPlanes = dib.Word();
    const WORD biBitCount = dib.Word();
    const DWORD biCompression = dib.Dword();
    dib.Dword();
    dib.Long();
    dib.Long();
    const DWORD biClrUsed = dib.Dword();
    ExpectFields("icon image " + std::to_string(id),
                 {
                     { "size", Num(image.size()), Num(expectedSize) },
                     { "size in the group", Num(bytesInRes), Num(image.size()) },
                     { "biSize", Num(biSize), Num(sizeof(BITMAPINFOHEADER)) },
                     { "biWidth", Num(biWidth), Num(32) },
                     { "biHeight", Num(biHeight), Num(64) },
                     { "biPlanes", Num(biPlanes), Num(1) },
                     { "biBitCount", Num(biBitCount), Num(8) },
                     { "biCompression", Num(biCompression), Num(BI_RGB) },
                     { "palette entries", Num(biClrUsed == 0 ? 256 : biClrUsed), Num(256) },
                 },
                 Hex(image, 0, sizeof(BITMAPINFOHEADER)));

    std::vector<BYTE> groupCopy = group;
    EXPECT_EQ(::LookupIconIdFromDirectoryEx(groupCopy.data(), TRUE, 32, 32, LR_DEFAULTCOLOR), id)
        << "the image Windows picks for 32x32";
    HICON hIcon = ::CreateIconFromResourceEx(image.data(), static_cast<DWORD>(image.size()), TRUE, 0x00030000, 32, 32,
                                             LR_DEFAULTCOLOR);
    ASSERT_NE(hIcon, nullptr) << "CreateIconFromResourceEx refuses the image, error " << ::GetLastError();
    ICONINFO info = {};
    EXPECT_TRUE(::GetIconInfo(hIcon, &info));
    BITMAP bm = {};
    EXPECT_TRUE(info.hbmColor != NULL && ::GetObjectA(info.hbmColor, sizeof bm, &bm) == sizeof bm);
    EXPECT_EQ(bm.bmWidth, 32);
    EXPECT_EQ(bm.bmHeight, 32);
    if (info.hbmColor != NULL)
        ::DeleteObject(info.hbmColor);
    if (info.hbmMask != NULL)
        ::DeleteObject(info.hbmMask);
    ::DestroyIcon(hIcon);
}

// One node of VS_VERSIONINFO: its key, its value and the nodes inside it.
struct VersionNode
{
    size_t offset = 0;
    WORD length = 0;
    WORD valueLength = 0;
    WORD type = 0;
    std::wstring key;
    std::vector<BYTE> value;
    std::vector<VersionNode> children;
};

bool ReadVersionNode(const std::vector<BYTE>& bytes, size_t offset, VersionNode& node, std::string& error)
{
    Reader reader(bytes, offset);
    node.offset = offset;
    node.length = reader.Word();
    node.valueLength = reader.Word();
    node.type = reader.Word();
    node.key = reader.Sz();
    reader.Align4();
    const size_t end = offset + node.length;
    if (reader.Overran() || node.length < 6 || end > bytes.size() || reader.Pos() > end)
    {
        error = "bad node at offset " + std::to_string(offset);
        return false;
    }
    // Text values count their length in characters, binary ones in bytes.
    const size_t valueBytes = node.type == 1 ? 2 * static_cast<size_t>(node.valueLength) : node.valueLength;
    if (end - reader.Pos() < valueBytes)
    {
        error = "the value of \"" + Shown(node.key) + "\" runs past its node";
        return false;
    }
    node.value.assign(bytes.begin() + reader.Pos(), bytes.begin() + reader.Pos() + valueBytes);
    reader.Seek(reader.Pos() + valueBytes);
    reader.Align4();
    while (reader.Pos() < end)
    {
        VersionNode child;
        if (!ReadVersionNode(bytes, reader.Pos(), child, error))
            return false;
        reader.Seek(reader.Pos() + child.length);
        reader.Align4();
        node.children.push_back(std::move(child));
    }
    return true;
}

std::vector<std::string> Keys(const VersionNode& node)
{
    std::vector<std::string> keys;
    for (const VersionNode& child : node.children)
        keys.push_back(Shown(child.key));
    return keys;
}

const VersionNode* Child(const VersionNode& node, const wchar_t* key)
{
    for (const VersionNode& child : node.children)
        if (child.key == key)
            return &child;
    return nullptr;
}

std::string VersionText(DWORD ms, DWORD ls)
{
    return std::to_string(HIWORD(ms)) + "." + std::to_string(LOWORD(ms)) + "." + std::to_string(HIWORD(ls)) + "." +
           std::to_string(LOWORD(ls));
}

struct VersionString
{
    const char* key;
    const char* value; // nullptr: any text that is not empty
};

const VersionString kVersionStrings[] = {
    { "Comments", "Vantrel application for Windows" },
    { "CompanyName", nullptr },
    { "FileDescription", "Vantrel MFC Application" },
    { "FileVersion", "1, 0, 0, 1" },
    { "InternalName", "Vantrel" },
    { "LegalCopyright", nullptr },
    { "LegalTrademarks", "" },
    { "OriginalFilename", "Vantrel.EXE" },
    { "PrivateBuild", "" },
    { "ProductName", "Vantrel Application" },
    { "ProductVersion", "1, 0, 0, 1" },
    { "SpecialBuild", "" },
};

TEST_P(ResourceTest, VersionInfo)
{
    DWORD dwHandle = 0;
    const DWORD cbInfo = ::GetFileVersionInfoSizeA(m_path.c_str(), &dwHandle);
    ASSERT_NE(cbInfo, 0u) << "GetFileVersionInfoSizeA, error " << ::GetLastError();
    std::vector<BYTE> info(cbInfo);
    ASSERT_TRUE(::GetFileVersionInfoA(m_path.c_str(), 0, cbInfo, info.data())) << "error " << ::GetLastError();

    VS_FIXEDFILEINFO* pFixed = nullptr;
    UINT cbFixed = 0;
    ASSERT_TRUE(::VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&pFixed), &cbFixed));
    ASSERT_EQ(cbFixed, sizeof(VS_FIXEDFILEINFO));
    const BYTE* pFixedBytes = reinterpret_cast<const BYTE*>(pFixed);
    ExpectFields("VS_FIXEDFILEINFO",
                 {
                     { "signature", Num(pFixed->dwSignature), Num(0xFEEF04BD) },
                     { "file version", VersionText(pFixed->dwFileVersionMS, pFixed->dwFileVersionLS), "1.0.0.1" },
                     { "product version", VersionText(pFixed->dwProductVersionMS, pFixed->dwProductVersionLS),
                       "1.0.0.1" },
                     { "file flags mask", Num(pFixed->dwFileFlagsMask), Num(0x3F) },
                     { "file flags", Num(pFixed->dwFileFlags), Num(0) },
                     { "file OS", Num(pFixed->dwFileOS), Num(VOS__WINDOWS32) },
                     { "file type", Num(pFixed->dwFileType), Num(VFT_APP) },
                     { "file subtype", Num(pFixed->dwFileSubtype), Num(0) },
                     { "file date (high)", Num(pFixed->dwFileDateMS), Num(0) },
                     { "file date (low)", Num(pFixed->dwFileDateLS), Num(0) },
                 },
                 Hex(std::vector<BYTE>(pFixedBytes, pFixedBytes + cbFixed)));

    for (const VersionString& s : kVersionStrings)
    {
        const std::string subBlock = std::string("\\StringFileInfo\\040904b0\\") + s.key;
        char* pszValue = nullptr;
        UINT cchValue = 0;
        const BOOL bFound =
            ::VerQueryValueA(info.data(), subBlock.c_str(), reinterpret_cast<void**>(&pszValue), &cchValue);
        EXPECT_TRUE(bFound) << "VerQueryValueA " << subBlock;
        if (!bFound || pszValue == nullptr)
            continue;
        const std::wstring value = Widen(pszValue);
        if (s.value == nullptr)
        {
            EXPECT_FALSE(value.empty()) << subBlock;
        }
        else
        {
            EXPECT_EQ(Shown(value), Shown(Widen(s.value))) << subBlock;
        }
    }

    char* pTranslation = nullptr;
    UINT cbTranslation = 0;
    ASSERT_TRUE(::VerQueryValueA(info.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&pTranslation),
                                 &cbTranslation));
    const std::vector<BYTE> translation(pTranslation, pTranslation + cbTranslation);
    EXPECT_EQ(Hex(translation), "09 04 b0 04") << "\\VarFileInfo\\Translation: 0x0409, 0x04B0";
}

// The raw structure shows what VerQueryValue hides: the order of the keys and
// what each value holds inside its length.
TEST_P(ResourceTest, VersionInfoLayout)
{
    const std::vector<BYTE> raw = Resource(RT_VERSION, MAKEINTRESOURCEA(VS_VERSION_INFO));
    if (raw.empty())
        return;
    VersionNode root;
    std::string error;
    ASSERT_TRUE(ReadVersionNode(raw, 0, root, error)) << error << "\n" << Hex(raw);
    EXPECT_EQ(Shown(root.key), "VS_VERSION_INFO");
    EXPECT_EQ(root.value.size(), sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(static_cast<size_t>(root.length), raw.size()) << "VS_VERSIONINFO's length against the resource's size";
    std::vector<std::string> rootKeys = Keys(root);
    std::sort(rootKeys.begin(), rootKeys.end());
    EXPECT_EQ(rootKeys, (std::vector<std::string>{ "StringFileInfo", "VarFileInfo" }));

    if (const VersionNode* stringFileInfo = Child(root, L"StringFileInfo"))
    {
        EXPECT_EQ(Keys(*stringFileInfo), std::vector<std::string>{ "040904b0" }) << "the string tables";
        if (const VersionNode* table = Child(*stringFileInfo, L"040904b0"))
        {
            std::vector<std::string> expectedKeys;
            for (const VersionString& s : kVersionStrings)
                expectedKeys.push_back(s.key);
            EXPECT_EQ(Keys(*table), expectedKeys) << "the keys of 040904b0, in order";
            for (const VersionNode& entry : table->children)
            {
                const std::string what = "040904b0\\" + Shown(entry.key);
                EXPECT_EQ(entry.type, 1) << what << ": not marked as text";
                // Inside its length a value is its text, and perhaps the one
                // terminating zero; no more zeros.
                std::wstring text;
                for (size_t i = 0; i + 1 < entry.value.size(); i += 2)
                    text += static_cast<wchar_t>(entry.value[i] | entry.value[i + 1] << 8);
                if (!text.empty() && text.back() == L'\0')
                    text.pop_back();
                EXPECT_EQ(text.find(L'\0'), std::wstring::npos)
                    << what << " holds a zero inside its length: \"" << Shown(text) << "\"\n"
                    << Hex(raw, entry.offset, entry.offset + entry.length);
                for (const VersionString& s : kVersionStrings)
                {
                    if (Widen(s.key) == entry.key && s.value != nullptr)
                    {
                        EXPECT_EQ(Shown(text), Shown(Widen(s.value))) << what;
                    }
                }
            }
        }
    }

    if (const VersionNode* varFileInfo = Child(root, L"VarFileInfo"))
    {
        EXPECT_EQ(Keys(*varFileInfo), std::vector<std::string>{ "Translation" });
        if (const VersionNode* translation = Child(*varFileInfo, L"Translation"))
        {
            EXPECT_EQ(translation->type, 0) << "Translation is binary";
            EXPECT_EQ(Hex(translation->value), "09 04 b0 04") << "one pair 0x0409, 0x04B0";
        }
    }
}

struct XmlElement
{
    std::string path; // the names of the enclosing elements and its own, with '/'
    std::map<std::string, std::string> attributes;
};

std::string LocalName(const std::string& name)
{
    const size_t colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

// Just enough XML for a manifest: elements, quoted attributes, comments, declarations.
bool ReadElements(const std::string& xml, std::vector<XmlElement>& elements, std::string& error)
{
    static const char kSpace[] = " \t\r\n";
    std::vector<std::string> open;
    size_t i = 0;
    while ((i = xml.find('<', i)) != std::string::npos)
    {
        if (xml.compare(i, 4, "<!--") == 0 || xml.compare(i, 2, "<?") == 0 || xml.compare(i, 2, "<!") == 0)
        {
            const bool comment = xml.compare(i, 4, "<!--") == 0;
            i = xml.find(comment ? "-->" : ">", i);
            if (i == std::string::npos)
                return error = "unterminated markup", false;
            continue;
        }
        const bool closing = xml.compare(i, 2, "</") == 0;
        const size_t nameBegin = i + (closing ? 2 : 1);
        size_t k = xml.find_first_of(" \t\r\n/>", nameBegin);
        if (k == std::string::npos)
            return error = "unterminated tag", false;
        const std::string name = LocalName(xml.substr(nameBegin, k - nameBegin));
        if (closing)
        {
            if (open.empty() || open.back() != name)
                return error = "</" + name + "> closes nothing open", false;
            open.pop_back();
            i = k;
            continue;
        }
        XmlElement element;
        for (const std::string& outer : open)
            element.path += outer + "/";
        element.path += name;
        for (;;)
        {
            k = xml.find_first_not_of(kSpace, k);
            if (k == std::string::npos)
                return error = "unterminated <" + name, false;
            if (xml[k] == '>')
            {
                open.push_back(name);
                break;
            }
            if (xml.compare(k, 2, "/>") == 0)
                break;
            const size_t eq = xml.find('=', k);
            const size_t quote = eq == std::string::npos ? eq : xml.find_first_not_of(kSpace, eq + 1);
            if (quote == std::string::npos || (xml[quote] != '"' && xml[quote] != '\''))
                return error = "an attribute of <" + name + "> without a quoted value", false;
            const size_t quoteEnd = xml.find(xml[quote], quote + 1);
            if (quoteEnd == std::string::npos)
                return error = "unterminated attribute in <" + name, false;
            std::string attribute = xml.substr(k, eq - k);
            attribute.erase(attribute.find_last_not_of(kSpace) + 1);
            element.attributes[attribute] = xml.substr(quote + 1, quoteEnd - quote - 1);
            k = quoteEnd + 1;
        }
        elements.push_back(std::move(element));
        i = k;
    }
    if (!open.empty())
        return error = "<" + open.back() + "> is never closed", false;
    return true;
}

std::vector<std::string> Describe(const std::vector<XmlElement>& elements, const std::string& path)
{
    std::vector<std::string> found;
    for (const XmlElement& element : elements)
        if (element.path == path)
        {
            std::string text;
            for (const auto& [name, value] : element.attributes)
                text += (text.empty() ? "" : " ") + name + "=\"" + value + "\"";
            found.push_back(text);
        }
    return found;
}

std::string Attribute(const XmlElement& element, const char* name)
{
    auto it = element.attributes.find(name);
    return it == element.attributes.end() ? std::string("(none)") : it->second;
}

TEST_P(ResourceTest, Manifest)
{
    const std::vector<BYTE> raw = Resource(RT_MANIFEST, MAKEINTRESOURCEA(1));
    if (raw.empty())
        return;
    const std::string xml(raw.begin(), raw.end());
    std::vector<XmlElement> elements;
    std::string error;
    ASSERT_TRUE(ReadElements(xml, elements, error)) << error << "\n" << xml;
    ASSERT_FALSE(elements.empty()) << xml;
    EXPECT_EQ(elements.front().path, "assembly") << xml;

    const std::string levelPath = "assembly/trustInfo/security/requestedPrivileges/requestedExecutionLevel";
    bool requiresAdmin = false;
    for (const XmlElement& element : elements)
        if (element.path == levelPath)
            requiresAdmin = Attribute(element, "level") == "requireAdministrator";
    EXPECT_TRUE(requiresAdmin) << levelPath << ": " << ::testing::PrintToString(Describe(elements, levelPath));

    const std::string dependencyPath = "assembly/dependency/dependentAssembly/assemblyIdentity";
    bool commonControls6 = false;
    for (const XmlElement& element : elements)
        if (element.path == dependencyPath && Attribute(element, "name") == "Microsoft.Windows.Common-Controls")
            commonControls6 = Attribute(element, "version") == "6.0.0.0";
    EXPECT_TRUE(commonControls6) << dependencyPath << ": "
                                 << ::testing::PrintToString(Describe(elements, dependencyPath));
}

struct ResourceEntry
{
    std::string type;
    LPCSTR typeId;
    std::string name;
    std::vector<WORD> languages;
};

BOOL CALLBACK AddLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR param)
{
    reinterpret_cast<ResourceEntry*>(param)->languages.push_back(language);
    return TRUE;
}

BOOL CALLBACK AddName(HMODULE hModule, LPCSTR type, LPSTR name, LONG_PTR param)
{
    ResourceEntry entry{ TypeName(type), type, ResName(name), {} };
    ::EnumResourceLanguagesA(hModule, type, name, &AddLanguage, reinterpret_cast<LONG_PTR>(&entry));
    reinterpret_cast<std::vector<ResourceEntry>*>(param)->push_back(entry);
    return TRUE;
}

BOOL CALLBACK AddType(HMODULE hModule, LPSTR type, LONG_PTR param)
{
    ::EnumResourceNamesA(hModule, type, &AddName, param);
    return TRUE;
}

TEST_P(ResourceTest, EveryResourceIsEnglishUs)
{
    std::vector<ResourceEntry> entries;
    ASSERT_TRUE(::EnumResourceTypesA(m_hModule, &AddType, reinterpret_cast<LONG_PTR>(&entries)))
        << "error " << ::GetLastError();

    std::vector<std::string> names;
    std::ostringstream otherLanguages;
    for (const ResourceEntry& entry : entries)
    {
        // The images' ids are the icon group's business.
        if (entry.typeId != RT_ICON)
            names.push_back(entry.type + " " + entry.name);
        if (entry.languages != std::vector<WORD>{ kEnglishUs })
        {
            otherLanguages << "  " << entry.type << " " << entry.name << ":";
            for (WORD language : entry.languages)
                otherLanguages << " " << Num(language);
            otherLanguages << "\n";
        }
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{ "RT_DIALOG #102", "RT_GROUP_ICON #128", "RT_MANIFEST #1",
                                                "RT_STRING #1", "RT_STRING #7", "RT_VERSION #1" }));
    EXPECT_EQ(otherLanguages.str(), "") << "resources not only in 0x0409";
}

INSTANTIATE_TEST_SUITE_P(Vantrel, ResourceTest, ::testing::ValuesIn(Targets()),
                         [](const ::testing::TestParamInfo<Target>& info) { return info.param.name; });
}
