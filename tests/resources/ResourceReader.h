#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// Reading a built program's resources as the files store them, and printing
// what was read so that a failure shows every byte and character.

const WORD kEnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

// Bytes as hex pairs, sixteen to a line.
std::string Hex(const std::vector<BYTE>& bytes, size_t begin = 0, size_t end = SIZE_MAX);

// A number in decimal, and in hex when it is not negative.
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
std::string Shown(const std::wstring& text);
std::wstring Widen(const char* text);

// "#n" for an ordinal, else the name.
std::string ResName(LPCSTR name);
// RT_... for the predefined types.
std::string TypeName(LPCSTR type);

// Little-endian fields of a resource, read without ever going past its end.
class Reader
{
public:
    explicit Reader(const std::vector<BYTE>& bytes, size_t pos = 0) : m_bytes(bytes), m_pos(pos) {}

    size_t Pos() const { return m_pos; }
    void Seek(size_t pos) { m_pos = pos; }
    bool Overran() const { return m_overran; }
    void Align4() { m_pos = (m_pos + 3) & ~static_cast<size_t>(3); }

    template <typename T>
    T Next()
    {
        static_assert(std::is_integral<T>::value && sizeof(T) <= sizeof(DWORD), "a field of at most four bytes");
        return static_cast<T>(Take(sizeof(T)));
    }
    BYTE Byte() { return Next<BYTE>(); }
    WORD Word() { return Next<WORD>(); }
    SHORT Short() { return Next<SHORT>(); }
    DWORD Dword() { return Next<DWORD>(); }
    LONG Long() { return Next<LONG>(); }
    std::wstring Sz();
    std::wstring Chars(size_t count);

private:
    DWORD Take(size_t n);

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

SzOrOrd Ord(WORD id);
SzOrOrd Str(const char* text);
SzOrOrd ReadSzOrOrd(Reader& reader);
std::string Describe(const SzOrOrd& value);

// The fields of one structure, each checked against what it must be in one
// call; Report then lists all that differ in one failure, with the bytes.
class FieldCheck
{
public:
    explicit FieldCheck(std::string what) : m_what(std::move(what)) {}

    // Compared as numbers: Num of each.
    template <typename A, typename E>
    A Expect(const char* name, A actual, E expected)
    {
        ExpectText(name, Num(actual), Num(expected));
        return actual;
    }
    void ExpectText(const char* name, std::string actual, std::string expected);
    // One test failure naming every field that differs, and then bytes.
    void Report(const std::string& bytes) const;

private:
    struct Field
    {
        const char* name;
        std::string actual;
        std::string expected;
    };

    std::string m_what;
    std::vector<Field> m_fields;
};

// The same, each field read in turn from reader and compared; each call
// answers what it read.
class FieldReader : public FieldCheck
{
public:
    FieldReader(std::string what, Reader& reader) : FieldCheck(std::move(what)), m_reader(reader) {}

    // T is the field's type: BYTE, WORD, SHORT, DWORD or LONG.
    template <typename T, typename E>
    T Read(const char* name, E expected)
    {
        return Expect(name, m_reader.Next<T>(), expected);
    }
    // Text ending with a zero, compared in quotes.
    std::wstring Sz(const char* name, const char* expected);
    SzOrOrd NameOrOrdinal(const char* name, const SzOrOrd& expected);

private:
    Reader& m_reader;
};

// The string at index in a block of a string table (sixteen counted strings),
// and whether the block ends before it does.
std::wstring StringFromBlock(const std::vector<BYTE>& block, UINT index, bool& overran);

struct ResourceEntry
{
    std::string type;
    LPCSTR typeId;
    std::string name;
    std::vector<WORD> languages;
};

// A program's file loaded as data, for its resources only.
class ResourceModule
{
public:
    explicit ResourceModule(const std::string& path);
    ~ResourceModule();
    ResourceModule(const ResourceModule&) = delete;
    ResourceModule& operator=(const ResourceModule&) = delete;

    HMODULE Handle() const { return m_hModule; }
    // What GetLastError said when the file could not be loaded.
    DWORD LoadError() const { return m_loadError; }

    // The bytes of a resource in English (United States); a test failure and
    // no bytes when the file has no such resource.
    std::vector<BYTE> Resource(LPCSTR type, LPCSTR name) const;
    // The names of a type's resources, sorted.
    std::vector<std::string> Names(LPCSTR type) const;
    // Every resource with its languages; false when Windows cannot list them,
    // with its error left for GetLastError.
    bool Entries(std::vector<ResourceEntry>& entries) const;

private:
    HMODULE m_hModule;
    DWORD m_loadError = 0;
};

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

bool ReadVersionNode(const std::vector<BYTE>& bytes, size_t offset, VersionNode& node, std::string& error);
// The keys of the node's children, in order.
std::vector<std::string> Keys(const VersionNode& node);
const VersionNode* Child(const VersionNode& node, const wchar_t* key);
// "a.b.c.d" from the two halves of a version.
std::string VersionText(DWORD ms, DWORD ls);

struct XmlElement
{
    std::string path; // the names of the enclosing elements and its own, with '/'
    std::map<std::string, std::string> attributes;
};

// Just enough XML for a manifest: elements, quoted attributes, comments, declarations.
bool ReadElements(const std::string& xml, std::vector<XmlElement>& elements, std::string& error);
// The attributes of each element at path, as one line each.
std::vector<std::string> Describe(const std::vector<XmlElement>& elements, const std::string& path);
// "(none)" for an attribute the element does not have.
std::string Attribute(const XmlElement& element, const char* name);
