/*
 * Checks the resources stored in the built program's 64-bit and 32-bit executables against the
 * values they must hold. Targets turns the command line into two test parameters, and each test
 * runs once for each of them. SetUp loads the file as data before the test body, which then
 * fetches raw bytes by type and name and reads them field by field in stored order. Strings, icons
 * and version data are also asked for through Windows' own functions, so both the stored bytes and
 * what Windows makes of them are compared. The expected values are the tables here and kMainDialog
 * for the dialog.
 */
#include "ResourceReader.h"
#include "tests/support/DialogLayout.h"

#include <windows.h>
#include <winver.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Wine passes arguments through untouched; a Unix path is the same file on drive Z:.
std::string WindowsPath(std::string path)
{
    // Only an absolute Unix path is rewritten: "/out/a.exe" becomes "Z:\out\a.exe". An empty path
    // stays empty, which SetUp relies on to tell that no file was named.
    if (path.empty() || path[0] != '/')
        return path;
    std::replace(path.begin(), path.end(), '/', '\\');
    return "Z:" + path;
}

// One executable under test. The name ends up in the test's name and the path is already in
// Windows form.
struct Target
{
    std::string name;
    std::string path;
    // True turns a file that does not exist into a skip instead of a failure. It does not excuse a
    // path that was not given at all.
    bool skipIfMissing;
};

// GoogleTest finds this by argument lookup and uses it to print the parameter, so it has to stay
// in the same namespace as Target.
void PrintTo(const Target& target, std::ostream* os)
{
    *os << target.name << " " << target.path;
}

// The command line names the 64-bit Vantrel.exe, then the 32-bit one.
std::vector<Target> Targets()
{
    // Arguments that begin with '-' are taken for test options and passed over, so the order of
    // the remaining ones decides which is which.
    std::vector<std::string> paths;
    for (int i = 1; i < __argc; ++i)
        if (__argv[i][0] != '-')
            paths.push_back(WindowsPath(__argv[i]));
    // Makes both indexes below valid whatever was given: missing paths become empty strings, and
    // paths after the second are dropped.
    paths.resize(2);
    return { { "x64", paths[0], false }, { "x86", paths[1], true } };
}

// The fixture is built anew for each test, so each test loads the file for itself and the module
// is released with the fixture.
class ResourceTest : public ::testing::TestWithParam<Target>
{
protected:
    // GoogleTest does not run the test body after a fatal failure or a skip in SetUp. The tests
    // can therefore use m_module without checking it.
    void SetUp() override
    {
        const Target& target = GetParam();
        // Comes before the look at the file, so that a forgotten argument fails even for the
        // target that may be missing.
        ASSERT_FALSE(target.path.empty()) << "the command line names no " << target.name << " Vantrel.exe";
        if (::GetFileAttributesA(target.path.c_str()) == INVALID_FILE_ATTRIBUTES)
        {
            if (target.skipIfMissing)
                GTEST_SKIP() << target.path << " has not been built";
            FAIL() << target.path << " does not exist";
        }
        m_path = target.path;
        // Created here and not in a constructor's list because the path is known only after the
        // checks above. The error that LoadError gives is the one kept from this load.
        m_module = std::make_unique<ResourceModule>(m_path);
        ASSERT_NE(m_module->Handle(), nullptr)
            << "LoadLibraryExA(" << m_path << ") failed, error " << m_module->LoadError();
    }

    // A missing resource is reported as a failure by ResourceModule itself and comes back as no
    // bytes. Callers just stop on an empty result and need no message of their own.
    std::vector<BYTE> Resource(LPCSTR type, LPCSTR name) const { return m_module->Resource(type, name); }
    std::vector<std::string> Names(LPCSTR type) const { return m_module->Names(type); }

    std::unique_ptr<ResourceModule> m_module;
    std::string m_path;
};

// An expected string and its id. Placeholders such as %1 are part of the stored text and are
// compared as they stand.
struct StringCase
{
    UINT id;
    const char* text;
};

// Ids 1 to 15 lie in block 1, 16 to 31 in block 2, 32 to 45 in block 3, and 102 in block 7 (102 /
// 16 = 6, plus 1). A string added in another block also needs that block in the list of
// EveryResourceIsEnglishUs.
const StringCase kStrings[] = {
    { 1, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug" },
    { 2, "Auto" },
    { 3, "UserDebuggerHotKey" },
    { 4, "Debugger" },
    { 5, "Debugger" },
    { 6, "Command Line" },
    { 7, "Previous debugger" },
    // What the dialog shows and says, in these words: each message tells
    // exactly what was done and what was kept.
    { 8, "<cannot be shown or set here>" },
    { 9, "The registered debuggers cannot be read from HKEY_LOCAL_MACHINE\\%1." },
    { 10, "Nothing was changed: HKEY_LOCAL_MACHINE\\%1 could not be opened for writing." },
    { 11, "The check box was not stored in \"Auto\"." },
    { 12, "The command line of \"%1\" cannot be set: it is too long, not text, or holds characters that this system's ANSI code page lacks. \"Debugger\" and \"Previous debugger\" were left as they are." },
    { 13, "The active command line could not be read whole, so it was not replaced: \"Debugger\" and \"Previous debugger\" were left as they are." },
    { 14, "\"Debugger\" no longer holds what the list showed: another program changed it, or it cannot be read now. \"Debugger\" and \"Previous debugger\" were left as they are; the list now shows what the key holds." },
    { 15, "The active command line could not be saved as \"Previous debugger\", so \"Debugger\" was left as it is." },
    { 16, "\"Debugger\" could not be written, so it was left as it is." },
    { 17, "Nothing was changed." },
    { 18, "No debugger is registered: HKEY_LOCAL_MACHINE\\%1 does not exist." },
    { 19, "Nothing was changed: HKEY_LOCAL_MACHINE\\%1 does not exist." },
    { 20, "The list may be incomplete: the listing stopped at a value name longer than 259 bytes, which it cannot read." },
    { 21, "The list may be incomplete: Windows stopped the listing of the key's values." },
    { 22, "The list may be incomplete: the row of \"%1\" could not be added to it." },
    { 23, "The list could not be cleared to be read again: it may not show what the key holds now." },
    { 24, "The check box may not show what \"Auto\" holds: it cannot be read. Set leaves it as it is unless you change the check box." },
    { 25, "\"Debugger\" could not be written, so it was left as it is. \"Previous debugger\", which did not exist, now holds the same command line." },
    { 26, "\"Auto\" holds %1 %2, not one of the plain values: \"0\" or \"1\" as REG_SZ or REG_DWORD. The check box is %3, but Windows may not do what it shows. Set leaves \"Auto\" as it is unless you change the check box." },
    { 27, "\"Auto\" holds %2 bytes of %1, too many to be read here. The check box is %3, but Windows may not do what it shows. Set leaves \"Auto\" as it is unless you change the check box." },
    { 28, "\"Debugger\" could not be written, so nothing was replaced: \"Debugger\" and \"Previous debugger\" hold what they held before." },
    { 29, "What \"Previous debugger\" held could not be put back either; it now holds the active command line. What it held, of type %1, is this message's last paragraph, to copy with Ctrl+C." },
    { 30, "What \"Previous debugger\" holds could not be read to be kept while it is replaced, so nothing was replaced: \"Debugger\" and \"Previous debugger\" were left as they are." },
    { 31, "The command line of \"%1\" cannot be set: its name holds characters that this system's ANSI code page lacks, so the value cannot be read by that name. \"Debugger\" and \"Previous debugger\" were left as they are." },
    { 32, "\"Auto\" no longer holds what the list showed: another program changed it, or it cannot be read now. It was left as it is, and the list was read again." },
    { 33, "The last paragraph is %1 characters short." },
    { 34, "Vantrel ran out of memory." },
    { 35, "Another program kept changing it." },
    { 36, "checked" },
    { 37, "clear" },
    { 38, "What \"Previous debugger\" held, empty %1, could not be put back either; it now holds the active command line." },
    { 39, "\"%1\" could not be read, so the list shows no command line for it." },
    { 40, "The list may be incomplete: \"%1\" was removed while the list was read." },
    { 41, "The command line of \"%1\" cannot be set: it could not be read when the list was read. \"Debugger\" and \"Previous debugger\" were left as they are." },
    { 42, "\"Debugger\" could not be read when the list was read, so nothing was replaced: \"Debugger\" and \"Previous debugger\" were left as they are; the list now shows what the key holds." },
    { 43, "The command line of \"%1\" cannot be set: its name holds a zero character, shown as \\0, and no value can be read by such a name. \"Debugger\" and \"Previous debugger\" were left as they are." },
    { 44, "Shown as text, it would be cut short: the last paragraph is its bytes in hexadecimal." },
    { 45, "The row selected could not be read back from the list, so its command line was not set: \"Debugger\" and \"Previous debugger\" were left as they are." },
    { 102, "Vantrel chooses the debugger that Windows starts when a program crashes.\n\n"
           "The list shows every debugger registered under "
           "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug. Select one and press Set "
           "to make it the active debugger; the one it replaces is kept as \"Previous debugger\", so selecting that "
           "row and pressing Set again restores it.\n\n"
           "Check \"Allow selection of debugger before debug\" to have Windows ask before it starts the debugger "
           "(Auto = 0); leave it unchecked to start it at once (Auto = 1).\n\n"
           "Changing these settings needs administrator rights." },
};

// Each string is read twice, from the bytes of its block and through LoadStringA, and the two are
// compared with the table and with each other. Only non-fatal checks are used, so one wrong string
// does not hide the others.
TEST_P(ResourceTest, StringTable)
{
    for (const StringCase& c : kStrings)
    {
        SCOPED_TRACE("string " + std::to_string(c.id));
        // Sixteen strings to a block, block n holding ids 16(n-1) to 16(n-1)+15.
        const std::vector<BYTE> block = Resource(RT_STRING, MAKEINTRESOURCEA(c.id / 16 + 1));
        // The failure is already recorded by Resource; the next string may lie in a block that
        // does exist.
        if (block.empty())
            continue;
        bool overran = false;
        // The remainder is the place within the block: string 102 is at index 102 % 16 = 6 of
        // block 7.
        const std::wstring text = StringFromBlock(block, c.id % 16, overran);
        EXPECT_FALSE(overran) << "the block ends inside string " << c.id << ":\n" << Hex(block);

        // Zeroed, so that a failed load compares as empty text. LoadStringA cuts a text to the
        // size of the buffer, which therefore has to stay longer than the longest string in the
        // table.
        char szLoaded[4096] = {};
        const int cchLoaded = ::LoadStringA(m_module->Handle(), c.id, szLoaded, sizeof szLoaded);
        const std::wstring loaded = Widen(szLoaded);
        EXPECT_EQ(Shown(text), Shown(Widen(c.text))) << "in the block:\n" << Hex(block);
        EXPECT_EQ(Shown(loaded), Shown(Widen(c.text))) << "from LoadStringA";
        // Widen gets no length and stops at the first zero, so text after an embedded zero would
        // not show in the comparison above. The returned count does show it.
        EXPECT_EQ(cchLoaded, static_cast<int>(std::strlen(c.text))) << "LoadStringA's length";
        EXPECT_EQ(Shown(loaded), Shown(text)) << "LoadStringA and the block differ";
    }
}

// Stands for the text itself when a control's exact wording is not fixed. DescribeTwoLines answers
// it when the text has the right shape, so that a plain text comparison succeeds.
const char kTwoLines[] = "two lines, each not empty";

// The template's control statements store the predefined classes by ordinal;
// CONTROL "SysListView32" keeps its class name.
SzOrOrd StoredClass(const DialogControl& control)
{
    // The comparison is case-sensitive: the layout has to spell "Button" and "Static" just so, or
    // the class would be expected by name while the template stores an ordinal.
    if (std::strcmp(control.windowClass, "Button") == 0)
        return Ord(0x0080);
    if (std::strcmp(control.windowClass, "Static") == 0)
        return Ord(0x0082);
    return Str(control.windowClass);
}

// Accepts text with exactly one line break and at least one character on either side of it.
// Anything else is described as it is, so that the failure shows what was found.
std::string DescribeTwoLines(const SzOrOrd& text)
{
    const size_t nl = text.text.find(L'\n');
    // For "a\nb" the break is at 1, 2 is still inside the three characters, and no second break
    // follows. "\nb" fails on nl > 0, "a\n" on nl + 1 < size, and "a\nb\n" on the last search.
    if (!text.ordinal && nl != std::wstring::npos && nl > 0 && nl + 1 < text.text.size() &&
        text.text.find(L'\n', nl + 1) == std::wstring::npos)
        return kTwoLines;
    return Describe(text);
}

// Walks the extended dialog template once from start to end, first the header and then each item.
// Every read moves the one shared position, so the calls must stay in the order of the stored
// fields, and none may be left out.
TEST_P(ResourceTest, DialogTemplate)
{
    const std::vector<BYTE> dlg = Resource(RT_DIALOG, MAKEINTRESOURCEA(102));
    if (dlg.empty())
        return;
    // Reader keeps a reference to dlg, and the FieldReaders keep one to reader. Header and items
    // thus continue from the same position, and dlg has to outlive them.
    Reader reader(dlg);
    FieldReader header("dialog 102", reader);
    // Version 1 followed by 0xFFFF marks the extended form of the template. The older form has
    // other fields, so nothing after these two would line up.
    header.Read<WORD>("dlgVer", 1);
    header.Read<WORD>("signature", 0xFFFF);
    header.Read<DWORD>("helpID", 0);
    header.Read<DWORD>("exStyle", kMainDialog.exStyle);
    header.Read<DWORD>("style", kMainDialog.style);
    // Read answers what the file holds, not what was expected. The loop below follows the file's
    // count, so a wrong count is reported here and the items that are there are still checked.
    const WORD cDlgItems = header.Read<WORD>("cDlgItems", kMainDialog.controlCount);
    header.Read<SHORT>("x", kMainDialog.rect.x);
    header.Read<SHORT>("y", kMainDialog.rect.y);
    header.Read<SHORT>("cx", kMainDialog.rect.cx);
    header.Read<SHORT>("cy", kMainDialog.rect.cy);
    // Expects an empty name: no menu here, and below it no window class of the dialog's own.
    header.NameOrOrdinal("menu", Str(""));
    header.NameOrOrdinal("window class", Str(""));
    header.Sz("caption", kMainDialog.caption);
    // The font follows only with DS_SETFONT, which the style must have.
    header.Read<WORD>("point size", 8);
    header.Read<WORD>("weight", 0);
    header.Read<BYTE>("italic", 0);
    header.Read<BYTE>("charset", 1);
    header.Sz("typeface", "MS Sans Serif");
    // Asked before Report, because a template that ends early is better told as that than as a
    // list of differing fields.
    ASSERT_FALSE(reader.Overran()) << "the template ends inside its header:\n" << Hex(dlg);
    header.Report(Hex(dlg, 0, reader.Pos()));

    for (size_t i = 0; i < cDlgItems; ++i)
    {
        // Items start on a four-byte boundary counted from the start of the template: position 61
        // moves to 64, while 64 stays.
        reader.Align4();
        const size_t begin = reader.Pos();
        const std::string what = "dialog 102, item " + std::to_string(i + 1);
        // Items beyond the layout have nothing to be compared with, so they are only named. Their
        // class starts 24 bytes in: three DWORDs are 12, four SHORTs are 8, and the id is 4.
        if (i >= kMainDialog.controlCount)
        {
            // Not in the layout: its class and text, past helpID, exStyle,
            // style, x, y, cx, cy and id, tell which it is.
            reader.Seek(begin + 24);
            const SzOrOrd itemClass = ReadSzOrOrd(reader);
            const SzOrOrd text = ReadSzOrOrd(reader);
            const WORD extraCount = reader.Word();
            // Passes over the creation data, so that the next item is found where this one really
            // ends.
            reader.Seek(reader.Pos() + extraCount);
            ASSERT_FALSE(reader.Overran()) << what << ": the template ends inside it:\n" << Hex(dlg, begin);
            ADD_FAILURE() << what << " is one too many: " << Describe(itemClass) << " " << Describe(text) << "\n"
                          << Hex(dlg, begin, reader.Pos());
            // The failure above is not fatal, so further surplus items are named too.
            continue;
        }
        // Items are matched by position, not by id. The layout has to list its controls in the
        // order of the template.
        const DialogControl& control = kMainDialog.controls[i];
        FieldReader item(what + " (" + control.name + ")", reader);
        item.Read<DWORD>("helpID", 0);
        item.Read<DWORD>("exStyle", 0);
        item.Read<DWORD>("style", control.style);
        item.Read<SHORT>("x", control.rect.x);
        item.Read<SHORT>("y", control.rect.y);
        item.Read<SHORT>("cx", control.rect.cx);
        item.Read<SHORT>("cy", control.rect.cy);
        // Fields are compared as the text that Num makes. Without the cast an id of -1 would read
        // "-1" on one side and "4294967295 (0xFFFFFFFF)" on the other.
        item.Read<DWORD>("id", static_cast<DWORD>(control.id));
        item.NameOrOrdinal("window class", StoredClass(control));
        // An icon control stores its icon's ordinal in place of text. A control with neither icon
        // nor text in the layout is held only to the shape of two lines; its text is read straight
        // from reader, which leaves item at the right place for the next field.
        if (control.icon != 0)
            item.NameOrOrdinal("text", Ord(control.icon));
        else if (control.text != nullptr)
            item.NameOrOrdinal("text", Str(control.text));
        else
            item.ExpectText("text", DescribeTwoLines(ReadSzOrOrd(reader)), kTwoLines);
        // Expected to be 0, but the count found is still skipped, so that one wrong item does not
        // put all later ones out of step.
        const WORD extraCount = item.Read<WORD>("creation data bytes", 0);
        reader.Seek(reader.Pos() + extraCount);
        ASSERT_FALSE(reader.Overran()) << what << ": the template ends inside it:\n" << Hex(dlg, begin);
        item.Report(Hex(dlg, begin, reader.Pos()));
    }
}

// Follows the icon from its group to the one image that the group names, checks both by their
// bytes, and then has Windows choose the image and build an icon from it.
TEST_P(ResourceTest, Icon)
{
    EXPECT_EQ(Names(RT_GROUP_ICON), std::vector<std::string>{ "#128" }) << "the icon groups";
    const std::vector<BYTE> group = Resource(RT_GROUP_ICON, MAKEINTRESOURCEA(128));
    if (group.empty())
        return;
    Reader reader(group);
    FieldReader entry("icon group 128", reader);
    entry.Read<WORD>("reserved", 0);
    entry.Read<WORD>("type", 1);
    entry.Read<WORD>("count", 1);
    entry.Read<BYTE>("width", 32);
    entry.Read<BYTE>("height", 32);
    // The field is a single byte and cannot hold 256, so an image with 8 bits a pixel has 0 here.
    entry.Read<BYTE>("colour count", 0);
    entry.Read<BYTE>("entry reserved", 0);
    entry.Read<WORD>("planes", 1);
    entry.Read<WORD>("bit count", 8);
    // Read without an expected value: the size is compared with the image once that is loaded, and
    // the id is what the image is looked up by.
    const DWORD bytesInRes = reader.Dword();
    const WORD id = reader.Word();
    // Has to follow all the reads, since the position is now the size of a group with one entry: 6
    // bytes of header and 14 of entry, 20 in all. A group with more data than that differs here.
    entry.Expect("group size", group.size(), reader.Pos());
    ASSERT_FALSE(reader.Overran()) << "the group ends inside its first entry:\n" << Hex(group);
    entry.Report(Hex(group));
    EXPECT_EQ(Names(RT_ICON), std::vector<std::string>{ "#" + std::to_string(id) })
        << "the icon images: the group's only one";

    // Not const, because CreateIconFromResourceEx takes a pointer to writable bytes.
    std::vector<BYTE> image = Resource(RT_ICON, MAKEINTRESOURCEA(id));
    if (image.empty())
        return;
    // The size expected below is 40 for the header, 256 * 4 = 1024 for the palette, 32 * 32 = 1024
    // for the pixels and 32 rows of 4 bytes = 128 for the mask, together 2216.
    Reader dib(image);
    FieldReader header("icon image " + std::to_string(id), dib);
    // A DIB whose height counts the colour image and the 1-bit mask below it.
    header.Expect("size", image.size(), sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD) + 32 * 32 + 32 * 4);
    header.Expect("size in the group", bytesInRes, image.size());
    header.Read<DWORD>("biSize", sizeof(BITMAPINFOHEADER));
    header.Read<LONG>("biWidth", 32);
    header.Read<LONG>("biHeight", 64);
    header.Read<WORD>("biPlanes", 1);
    header.Read<WORD>("biBitCount", 8);
    header.Read<DWORD>("biCompression", BI_RGB);
    // The image size and the two resolutions may hold anything. They are read only to reach the
    // palette count behind them.
    dib.Dword();
    dib.Long();
    dib.Long();
    const DWORD biClrUsed = dib.Dword();
    // In a bitmap header 0 means the full palette for the bit depth, here 256, so 0 and 256 are
    // both accepted.
    header.Expect("palette entries", biClrUsed == 0 ? 256 : biClrUsed, 256);
    header.Report(Hex(image, 0, sizeof(BITMAPINFOHEADER)));

    // The lookup takes writable bytes as well, and group is const.
    std::vector<BYTE> groupCopy = group;
    EXPECT_EQ(::LookupIconIdFromDirectoryEx(groupCopy.data(), TRUE, 32, 32, LR_DEFAULTCOLOR), id)
        << "the image Windows picks for 32x32";
    // TRUE asks for an icon and not a cursor. A size of 32x32 equals the stored one, so no scaling
    // is needed.
    HICON hIcon = ::CreateIconFromResourceEx(image.data(), static_cast<DWORD>(image.size()), TRUE, 0x00030000, 32, 32,
                                             LR_DEFAULTCOLOR);
    ASSERT_NE(hIcon, nullptr) << "CreateIconFromResourceEx refuses the image, error " << ::GetLastError();
    // Zeroed, as bm is below, so that a failed call leaves null handles and zero sizes: the checks
    // then fail and the deletes are passed over.
    ICONINFO info = {};
    EXPECT_TRUE(::GetIconInfo(hIcon, &info));
    BITMAP bm = {};
    EXPECT_TRUE(info.hbmColor != NULL && ::GetObjectA(info.hbmColor, sizeof bm, &bm) == sizeof bm);
    EXPECT_EQ(bm.bmWidth, 32);
    EXPECT_EQ(bm.bmHeight, 32);
    // GetIconInfo makes new bitmaps that belong to the caller. They are deleted apart from the
    // icon, which owns its own.
    if (info.hbmColor != NULL)
        ::DeleteObject(info.hbmColor);
    if (info.hbmMask != NULL)
        ::DeleteObject(info.hbmMask);
    ::DestroyIcon(hIcon);
}

// One expected entry of the version resource's string table. An empty value means that the entry
// must be there and hold no text, unlike nullptr.
struct VersionString
{
    const char* key;
    const char* value; // nullptr: any text that is not empty
};

// The order counts: VersionInfoLayout expects the file to store its keys in just this sequence.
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

// Reads the version data as other programs do, through the version functions of Windows, which
// find a value by its path.
TEST_P(ResourceTest, VersionInfo)
{
    DWORD dwHandle = 0;
    const DWORD cbInfo = ::GetFileVersionInfoSizeA(m_path.c_str(), &dwHandle);
    ASSERT_NE(cbInfo, 0u) << "GetFileVersionInfoSizeA, error " << ::GetLastError();
    std::vector<BYTE> info(cbInfo);
    ASSERT_TRUE(::GetFileVersionInfoA(m_path.c_str(), 0, cbInfo, info.data())) << "error " << ::GetLastError();

    VS_FIXEDFILEINFO* pFixed = nullptr;
    UINT cbFixed = 0;
    // VerQueryValueA gives pointers into info and copies nothing, so info has to live as long as
    // the pointers are used.
    ASSERT_TRUE(::VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&pFixed), &cbFixed));
    // Fatal, because the fields below are read straight through the pointer and need the whole
    // structure behind it.
    ASSERT_EQ(cbFixed, sizeof(VS_FIXEDFILEINFO));
    FieldCheck fixed("VS_FIXEDFILEINFO");
    fixed.Expect("signature", pFixed->dwSignature, 0xFEEF04BD);
    // Each DWORD holds two parts, the higher in its upper half: 0x00010000 and 0x00000001 give
    // 1.0.0.1.
    fixed.ExpectText("file version", VersionText(pFixed->dwFileVersionMS, pFixed->dwFileVersionLS), "1.0.0.1");
    fixed.ExpectText("product version", VersionText(pFixed->dwProductVersionMS, pFixed->dwProductVersionLS),
                     "1.0.0.1");
    fixed.Expect("file flags mask", pFixed->dwFileFlagsMask, 0x3F);
    fixed.Expect("file flags", pFixed->dwFileFlags, 0);
    fixed.Expect("file OS", pFixed->dwFileOS, VOS__WINDOWS32);
    fixed.Expect("file type", pFixed->dwFileType, VFT_APP);
    fixed.Expect("file subtype", pFixed->dwFileSubtype, 0);
    fixed.Expect("file date (high)", pFixed->dwFileDateMS, 0);
    fixed.Expect("file date (low)", pFixed->dwFileDateLS, 0);
    const BYTE* pFixedBytes = reinterpret_cast<const BYTE*>(pFixed);
    fixed.Report(Hex(std::vector<BYTE>(pFixedBytes, pFixedBytes + cbFixed)));

    for (const VersionString& s : kVersionStrings)
    {
        // The table's name is its language and code page in hex, 0409 and 04b0, the same pair that
        // Translation must hold at the end of this test.
        const std::string subBlock = std::string("\\StringFileInfo\\040904b0\\") + s.key;
        char* pszValue = nullptr;
        UINT cchValue = 0;
        const BOOL bFound =
            ::VerQueryValueA(info.data(), subBlock.c_str(), reinterpret_cast<void**>(&pszValue), &cchValue);
        EXPECT_TRUE(bFound) << "VerQueryValueA " << subBlock;
        // Without a value there is nothing to compare; the remaining keys are still looked up.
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
    // The pair is stored as two WORDs, low byte first, so 0x0409 shows as "09 04" and 0x04B0 as
    // "b0 04".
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
    // Parses the whole tree from its first byte. The failure is fatal because all that follows
    // walks the nodes.
    ASSERT_TRUE(ReadVersionNode(raw, 0, root, error)) << error << "\n" << Hex(raw);
    EXPECT_EQ(Shown(root.key), "VS_VERSION_INFO");
    EXPECT_EQ(root.value.size(), sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(static_cast<size_t>(root.length), raw.size()) << "VS_VERSIONINFO's length against the resource's size";
    // Sorted, since the two blocks may be stored in either order. The keys of the string table
    // further down are not sorted, because there the order is part of the check.
    std::vector<std::string> rootKeys = Keys(root);
    std::sort(rootKeys.begin(), rootKeys.end());
    EXPECT_EQ(rootKeys, (std::vector<std::string>{ "StringFileInfo", "VarFileInfo" }));

    // An absent node gives null and its checks are passed over; the comparison of the keys above
    // has then failed already.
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
                // Joins two bytes into one UTF-16 unit, low byte first: 0x56 and 0x00 give 0x0056,
                // a "V". The bound i + 1 keeps an odd last byte from being read past the end.
                for (size_t i = 0; i + 1 < entry.value.size(); i += 2)
                    text += static_cast<wchar_t>(entry.value[i] | entry.value[i + 1] << 8);
                if (!text.empty() && text.back() == L'\0')
                    text.pop_back();
                // Just one zero was taken off, so a value stored as "1" and two zeros still holds
                // one here and fails.
                EXPECT_EQ(text.find(L'\0'), std::wstring::npos)
                    << what << " holds a zero inside its length: \"" << Shown(text) << "\"\n"
                    << Hex(raw, entry.offset, entry.offset + entry.length);
                // Matched by key and not by index, so that entries in the wrong order are still
                // compared with their own text. Those with any text allowed are left to
                // VersionInfo.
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

// Checks two things in the embedded manifest: that the program asks for administrator rights, and
// that it depends on version 6 of the common controls.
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
    // Elements come in the order of the document, so the first is the root.
    EXPECT_EQ(elements.front().path, "assembly") << xml;

    const std::string levelPath = "assembly/trustInfo/security/requestedPrivileges/requestedExecutionLevel";
    bool requiresAdmin = false;
    // Should several elements have this path, the last one decides. With none the flag stays
    // false, and the message lists what was found at the path.
    for (const XmlElement& element : elements)
        if (element.path == levelPath)
            requiresAdmin = Attribute(element, "level") == "requireAdministrator";
    EXPECT_TRUE(requiresAdmin) << levelPath << ": " << ::testing::PrintToString(Describe(elements, levelPath));

    const std::string dependencyPath = "assembly/dependency/dependentAssembly/assemblyIdentity";
    bool commonControls6 = false;
    // The name is part of the condition, so other assemblies that the manifest may depend on do
    // not affect the flag.
    for (const XmlElement& element : elements)
        if (element.path == dependencyPath && Attribute(element, "name") == "Microsoft.Windows.Common-Controls")
            commonControls6 = Attribute(element, "version") == "6.0.0.0";
    EXPECT_TRUE(commonControls6) << dependencyPath << ": "
                                 << ::testing::PrintToString(Describe(elements, dependencyPath));
}

// Compares the complete list of resources, so one that was added fails as much as one that is
// missing.
TEST_P(ResourceTest, EveryResourceIsEnglishUs)
{
    std::vector<ResourceEntry> entries;
    ASSERT_TRUE(m_module->Entries(entries)) << "error " << ::GetLastError();

    std::vector<std::string> names;
    std::ostringstream otherLanguages;
    // The type ids compared below are pointers, but a predefined type is a small number cast to
    // one, so comparing them compares the numbers.
    for (const ResourceEntry& entry : entries)
    {
        // The images' ids are the icon group's business.
        if (entry.typeId != RT_ICON)
            names.push_back(entry.type + " " + entry.name);
        // Holds only for exactly one language. The icon images left out of the names are checked
        // here too.
        if (entry.languages != std::vector<WORD>{ kEnglishUs })
        {
            otherLanguages << "  " << entry.type << " " << entry.name << ":";
            for (WORD language : entry.languages)
                otherLanguages << " " << Num(language);
            otherLanguages << "\n";
        }
    }
    // Sorting makes the result independent of the order in which Windows lists resources. It sorts
    // as text, so a "RT_STRING #10" would belong between #1 and #2 in the expected list.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{ "RT_DIALOG #102", "RT_GROUP_ICON #128", "RT_MANIFEST #1",
                                                "RT_STRING #1", "RT_STRING #2", "RT_STRING #3", "RT_STRING #7",
                                                "RT_VERSION #1" }));
    // The differences are gathered first, so that a single failure shows them all.
    EXPECT_EQ(otherLanguages.str(), "") << "resources not only in 0x0409";
}

// The target's name becomes the last part of the test's name, as in Vantrel/ResourceTest.Icon/x64.
// GoogleTest needs these names to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Vantrel, ResourceTest, ::testing::ValuesIn(Targets()),
                         [](const ::testing::TestParamInfo<Target>& info) { return info.param.name; });
}
