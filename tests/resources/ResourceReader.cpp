/*
 * Turns the resources of an executable and their raw bytes into values and printable text that
 * GoogleTest checks can compare. A loaded module hands out copies of resource bytes or lists its
 * entries through nested enumeration callbacks. A bounds-checked reader then walks those bytes,
 * and an overrun sets a flag for the caller to test instead of reading past the end. Field checks
 * gather expected and actual texts and report their differences together. Version blocks become a
 * tree of nodes, and XML becomes a flat list of elements, each known by its path.
 */
#include "ResourceReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

std::string Hex(const std::vector<BYTE>& bytes, size_t begin, size_t end)
{
    // Clamping lets a caller ask for more than there is; a begin at or past the end gives an empty
    // text.
    end = std::min(end, bytes.size());
    std::string text;
    char sz[8];
    for (size_t i = begin; i < end; ++i)
    {
        std::snprintf(sz, sizeof sz, "%02x", bytes[i]);
        // The separator depends on the distance from begin, not on the absolute offset: 17 bytes
        // give a line of 16 and a second line of one.
        if (i != begin)
            text += (i - begin) % 16 ? " " : "\n";
        text += sz;
    }
    return text;
}

std::string Shown(const std::wstring& text)
{
    std::string shown;
    for (wchar_t c : text)
    {
        // The backslash is escaped as well, so a real newline (\n) and a backslash followed by n
        // (\\n) look different in a failure message.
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
            // Whatever is outside printable ASCII is shown by its code unit, so a tab becomes
            // \x{0009} and invisible differences can be seen.
            char sz[16];
            std::snprintf(sz, sizeof sz, "\\x{%04X}", static_cast<unsigned>(c));
            shown += sz;
        }
    }
    return shown;
}

// Each char becomes one wchar_t with no decoding, so this suits ASCII text only.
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
    // Integer types missing here fall through to ResName, so type 10 is shown as "#10"; types
    // named by a string skip the lookup.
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

std::wstring Reader::Sz()
{
    std::wstring text;
    for (WORD c; (c = Word()) != 0;)
        text += static_cast<wchar_t>(c);
    return text;
}

std::wstring Reader::Chars(size_t count)
{
    std::wstring text;
    // Testing the flag on each turn keeps a corrupt, huge count from looping on after the data has
    // run out.
    while (count-- > 0 && !m_overran)
        text += static_cast<wchar_t>(Word());
    return text;
}

DWORD Reader::Take(size_t n)
{
    // The first test keeps the subtraction from wrapping round when a seek has gone past the end.
    if (m_pos > m_bytes.size() || m_bytes.size() - m_pos < n)
    {
        m_overran = true;
        // Moving to the end makes later reads fail too, unless the caller seeks back.
        m_pos = m_bytes.size();
        return 0;
    }
    // Little-endian: the bytes 34 12 with n = 2 give 0x1234. n must not exceed 4, the width of the
    // DWORD being shifted into.
    DWORD value = 0;
    for (size_t i = 0; i < n; ++i)
        value |= static_cast<DWORD>(m_bytes[m_pos + i]) << (8 * i);
    m_pos += n;
    return value;
}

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
    // A first word of 0xFFFF announces an ordinal in the next word: FFFF 0080 is ordinal 128. Any
    // other word is already the first character of the text, or its terminator, so the reader goes
    // back before reading the string.
    const size_t pos = reader.Pos();
    if (reader.Word() == 0xFFFF)
        return Ord(reader.Word());
    reader.Seek(pos);
    return SzOrOrd{ false, 0, reader.Sz() };
}

std::string Describe(const SzOrOrd& value)
{
    // Only text gets quotes, so ordinal 128 and the string "128" never compare equal.
    if (value.ordinal)
        return "ordinal " + Num(value.id);
    return "\"" + Shown(value.text) + "\"";
}

void FieldCheck::ExpectText(const char* name, std::string actual, std::string expected)
{
    // Nothing fails here; the pair is kept until Report, so one wrong field does not hide those
    // after it.
    m_fields.push_back(Field{ name, std::move(actual), std::move(expected) });
}

void FieldCheck::Report(const std::string& bytes) const
{
    std::ostringstream wrong;
    for (const Field& field : m_fields)
        if (field.actual != field.expected)
            wrong << "  " << field.name << ": expected " << field.expected << ", found " << field.actual << "\n";
    // One failure lists all wrong fields with the bytes beside them; when all fields match,
    // nothing is reported.
    if (!wrong.str().empty())
        ADD_FAILURE() << m_what << ":\n" << wrong.str() << "bytes:\n" << bytes;
}

std::wstring FieldReader::Sz(const char* name, const char* expected)
{
    // What was really read is returned, even on a mismatch, and the reader stands after it, so the
    // following fields are still read from the right place.
    const std::wstring text = m_reader.Sz();
    ExpectText(name, "\"" + Shown(text) + "\"", "\"" + Shown(Widen(expected)) + "\"");
    return text;
}

SzOrOrd FieldReader::NameOrOrdinal(const char* name, const SzOrOrd& expected)
{
    const SzOrOrd value = ReadSzOrOrd(m_reader);
    ExpectText(name, Describe(value), Describe(expected));
    return value;
}

std::wstring StringFromBlock(const std::vector<BYTE>& block, UINT index, bool& overran)
{
    Reader reader(block);
    // The strings lie one after another, each a character count and then that many UTF-16 units
    // with no terminator. To reach index 2 past counts 3 and 0, the reader skips 2 + 6 and then 2
    // bytes, and finds the count at byte 10.
    for (UINT i = 0; i < index; ++i)
    {
        const WORD cch = reader.Word();
        reader.Seek(reader.Pos() + 2 * cch);
    }
    std::wstring text = reader.Chars(reader.Word());
    // Lets the caller tell an empty string from a block that ended too early.
    overran = reader.Overran();
    return text;
}

namespace
{
BOOL CALLBACK CollectName(HMODULE, LPCSTR, LPSTR name, LONG_PTR param)
{
    reinterpret_cast<std::vector<std::string>*>(param)->push_back(ResName(name));
    // TRUE asks Windows to go on with the next name; FALSE would end the enumeration.
    return TRUE;
}

BOOL CALLBACK AddLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR param)
{
    reinterpret_cast<ResourceEntry*>(param)->languages.push_back(language);
    return TRUE;
}

BOOL CALLBACK AddName(HMODULE hModule, LPCSTR type, LPSTR name, LONG_PTR param)
{
    // The languages are collected into this local entry first, because the copy pushed below would
    // not see later additions. So param is the entry in AddLanguage, but the result vector here
    // and in AddType.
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
}

ResourceModule::ResourceModule(const std::string& path)
    : m_hModule(::LoadLibraryExA(path.c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE))
{
    // The error is saved at once, since later API calls may overwrite it. Check that loading
    // worked before using the other methods: for a NULL module Windows searches the running
    // program's own resources.
    if (m_hModule == NULL)
        m_loadError = ::GetLastError();
}

ResourceModule::~ResourceModule()
{
    if (m_hModule != NULL)
        ::FreeLibrary(m_hModule);
}

std::vector<BYTE> ResourceModule::Resource(LPCSTR type, LPCSTR name) const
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
    // Copied, so the bytes stay valid after the destructor has freed the module.
    return std::vector<BYTE>(p, p + cb);
}

std::vector<std::string> ResourceModule::Names(LPCSTR type) const
{
    std::vector<std::string> names;
    ::EnumResourceNamesA(m_hModule, type, &CollectName, reinterpret_cast<LONG_PTR>(&names));
    // Sorted as text, not by number, so "#10" comes before "#2".
    std::sort(names.begin(), names.end());
    return names;
}

bool ResourceModule::Entries(std::vector<ResourceEntry>& entries) const
{
    return ::EnumResourceTypesA(m_hModule, &AddType, reinterpret_cast<LONG_PTR>(&entries)) != FALSE;
}

// Reads one node and, by recursion, its children. Offsets count from the start of the whole block,
// which the alignment to 4 relies on.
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
    // Six bytes are the three header words. Refusing shorter nodes also guarantees that the child
    // loop below moves forward, and the last test keeps end - reader.Pos() from wrapping round.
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
        // A node's length leaves out the padding after it: a child at offset 40 with length 30
        // ends at 70, and the next one begins at 72.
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
    // The match is case-sensitive and the first one wins. The pointer leads into node.children, so
    // it is valid only while that vector is unchanged.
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

namespace
{
std::string LocalName(const std::string& name)
{
    // Drops a namespace prefix, so "a:b" and "b" both give "b" and paths do not depend on the
    // prefix a document chose.
    const size_t colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}
}

bool ReadElements(const std::string& xml, std::vector<XmlElement>& elements, std::string& error)
{
    static const char kSpace[] = " \t\r\n";
    // Names of the elements still open, outermost first; they form the path of the next element
    // and must be closed in reverse order.
    std::vector<std::string> open;
    size_t i = 0;
    while ((i = xml.find('<', i)) != std::string::npos)
    {
        if (xml.compare(i, 4, "<!--") == 0 || xml.compare(i, 2, "<?") == 0 || xml.compare(i, 2, "<!") == 0)
        {
            const bool comment = xml.compare(i, 4, "<!--") == 0;
            // Skipped up to its terminator, so that tags inside a comment are not taken for
            // elements.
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
        // For <a><b x="1"/></a> this gives the paths "a" and "a/b".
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
            // A self-closing element is recorded but never put on the open stack, as no closing
            // tag will follow to take it off.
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
            // Removes blanks between the name and the equals sign, so x = "1" is stored under "x".
            attribute.erase(attribute.find_last_not_of(kSpace) + 1);
            element.attributes[attribute] = xml.substr(quote + 1, quoteEnd - quote - 1);
            // Continuing after the closing quote keeps a ">" or "/>" inside a value from ending
            // the tag. Values are stored as written, with entities such as &amp; not decoded.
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
            // An element without attributes adds an empty string, so the size of the result is
            // still the number of elements at that path.
            found.push_back(text);
        }
    return found;
}

std::string Attribute(const XmlElement& element, const char* name)
{
    auto it = element.attributes.find(name);
    return it == element.attributes.end() ? std::string("(none)") : it->second;
}
