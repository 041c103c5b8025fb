// Whatever Windows refuses and whatever the key holds, "&Set" never loses a
// command line: every registry and allocation call failed in turn, and keys
// built at random, each checked against the same rules.
#include "aedebug/AeDebugDlg.h"
#include "registry/RegistryKey.h"
#include "res/resource.h"
#include "support/AeDebugDialog.h"
#include "support/RegistryFaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <tuple>

namespace
{
struct NoCase
{
    bool operator()(const std::string& a, const std::string& b) const { return _stricmp(a.c_str(), b.c_str()) < 0; }
};
// A key's values by name; the registry compares names without case.
using KeyState = std::map<std::string, RegValue, NoCase>;

KeyState Snapshot(const TestKey& key)
{
    KeyState state;
    for (const auto& [name, value] : key.Values())
        state[name] = value;
    return state;
}

void Fill(const TestKey& key, const std::vector<std::pair<std::string, RegValue>>& values)
{
    key.RemoveAll();
    for (const auto& [name, value] : values)
        key.Set(name, value);
}

const RegValue* Find(const KeyState& state, const std::string& name)
{
    const auto it = state.find(name);
    return it != state.end() ? &it->second : NULL;
}

std::optional<RegValue> Held(const KeyState& state, const std::string& name)
{
    const RegValue* pValue = Find(state, name);
    return pValue != NULL ? std::optional<RegValue>(*pValue) : std::nullopt;
}

// The command line that a value holds for the program: its text up to the
// first zero byte, when it is text that fits the program's 260-byte buffer
// with its zero byte. The keys here hold only characters of the code page.
std::optional<std::string> CommandLine(const RegValue* pValue)
{
    if (pValue == NULL || (pValue->type != REG_SZ && pValue->type != REG_EXPAND_SZ) || pValue->data.size() > 260)
        return std::nullopt;
    const auto zero = std::find(pValue->data.begin(), pValue->data.end(), 0);
    if (zero == pValue->data.end() && pValue->data.size() == 260)
        return std::nullopt;
    return std::string(pValue->data.begin(), zero);
}

// A value's command line as the program writes it elsewhere: the text with
// its zero byte, in the value's own type, so that Windows reads it alike.
std::optional<RegValue> Moved(const RegValue* pValue)
{
    const std::optional<std::string> line = CommandLine(pValue);
    if (!line)
        return std::nullopt;
    return Raw(pValue->type, *line + '\0');
}

// What "Auto" holds for the box: a REG_DWORD stays a number.
RegValue AutoFor(const RegValue* pBefore, bool bChecked)
{
    if (pBefore != NULL && pBefore->type == REG_DWORD)
        return Dword(bChecked ? 0 : 1);
    return Sz(bChecked ? "0" : "1");
}

using OrderedValues = std::vector<std::pair<std::string, RegValue>>;

// Where the enumeration of the key stops: at the first name too long for
// the program's 260-byte buffer, or past the last value.
size_t EnumerationEnd(const OrderedValues& values)
{
    return static_cast<size_t>(std::find_if(values.begin(), values.end(),
                                            [](const auto& value) { return value.first.size() > 259; }) -
                               values.begin());
}

// The rows of a listing that reads the first nValues values: every named
// value but "Auto" and the hot key, in the registry's order, with its
// command line or the marker.
std::vector<ListRow> ListingOf(const OrderedValues& values, size_t nValues)
{
    std::vector<ListRow> rows;
    const std::string marker = UnreadableMarker();
    for (size_t i = 0; i < nValues && i < values.size(); ++i)
    {
        const auto& [name, value] = values[i];
        if (name.empty() || _stricmp(name.c_str(), "Auto") == 0 || _stricmp(name.c_str(), "UserDebuggerHotKey") == 0)
            continue;
        const std::optional<std::string> line = CommandLine(&value);
        rows.push_back({ name, line ? *line : marker });
    }
    return rows;
}

const RegValue* FindAuto(const OrderedValues& values)
{
    const auto it = std::find_if(values.begin(), values.end(),
                                 [](const auto& value) { return _stricmp(value.first.c_str(), "Auto") == 0; });
    return it != values.end() ? &it->second : NULL;
}

// The bytes that the registry stores for a value of the keys here: their
// text is of single-byte characters, each a UTF-16 one there.
size_t StoredSize(const RegValue& value)
{
    const bool bText = value.type == REG_SZ || value.type == REG_EXPAND_SZ;
    return bText ? value.data.size() * 2 : value.data.size();
}

// "Auto" as the program reads it, as stored: too long for its buffer of
// 520 bytes, 260 characters of text.
bool IsAutoTooLong(const RegValue& value)
{
    return StoredSize(value) > 520;
}

// The data of "Auto" as text, as the program reads them: the text up to its
// first zero, or other data up to their first zero byte; none when they do
// not fit its buffer.
std::optional<std::string> AutoText(const RegValue& value)
{
    if (IsAutoTooLong(value))
        return std::nullopt;
    const auto zero = std::find(value.data.begin(), value.data.end(), 0);
    return std::string(value.data.begin(), zero);
}

// Whether every Windows reads "Auto" alike: text "0" or "1", the number 0
// or 1, or no "Auto" at all. Set writes the box to these every time, and
// to any other only when the user changed the box.
bool IsPlainAuto(const RegValue* pValue)
{
    if (pValue == NULL)
        return true;
    if (pValue->type == REG_DWORD && pValue->data.size() == sizeof(DWORD))
        return *reinterpret_cast<const DWORD*>(pValue->data.data()) <= 1;
    const std::optional<std::string> text = AutoText(*pValue);
    return pValue->type == REG_SZ && text && (*text == "0" || *text == "1");
}

// What "Auto" makes of the box: checked, unchecked, or left as it was (no
// "Auto", no data, or more data than can be read).
enum class AutoBox
{
    kChecked,
    kUnchecked,
    kKept
};

AutoBox AutoBoxOf(const OrderedValues& values)
{
    const RegValue* pValue = FindAuto(values);
    if (pValue == NULL || pValue->data.empty() || IsAutoTooLong(*pValue))
        return AutoBox::kKept;
    if (IsPlainAuto(pValue) && pValue->type == REG_DWORD)
        return *reinterpret_cast<const DWORD*>(pValue->data.data()) == 0 ? AutoBox::kChecked : AutoBox::kUnchecked;
    return *AutoText(*pValue) == "0" ? AutoBox::kChecked : AutoBox::kUnchecked;
}

std::string TypeName(DWORD dwType)
{
    switch (dwType)
    {
    case REG_SZ:
        return "REG_SZ";
    case REG_EXPAND_SZ:
        return "REG_EXPAND_SZ";
    case REG_BINARY:
        return "REG_BINARY";
    case REG_DWORD:
        return "REG_DWORD";
    default:
        return "type " + std::to_string(dwType);
    }
}

// What the listing tells of an "Auto" that is not plain, the box then
// checked or not.
std::string AutoTold(const RegValue& value, bool bChecked)
{
    const std::string box = ProgramText(bChecked ? IDS_BOX_CHECKED : IDS_BOX_CLEAR);
    if (IsAutoTooLong(value))
        return Told(IDS_LIST_AUTO_TOO_LONG, TypeName(value.type), ERROR_SUCCESS, std::to_string(StoredSize(value)),
                    box);
    // Text of more than 200 characters, or more than 64 bytes of other data,
    // is cut and marked so.
    std::string data;
    if (value.type == REG_SZ || value.type == REG_EXPAND_SZ || value.data.empty())
    {
        const std::string text = *AutoText(value);
        data = "\"" + text.substr(0, 200) + "\"" + (text.size() > 200 ? "..." : "");
    }
    else if (value.type == REG_DWORD && value.data.size() == sizeof(DWORD))
        data = std::to_string(*reinterpret_cast<const DWORD*>(value.data.data()));
    else
    {
        const std::vector<BYTE> shown(value.data.begin(), value.data.begin() + std::min<size_t>(value.data.size(), 64));
        data = Hex(shown) + (value.data.size() > 64 ? "..." : "");
    }
    return Told(IDS_LIST_AUTO_ODD, TypeName(value.type), ERROR_SUCCESS, data, box);
}

// What a listing of the key that Windows let run tells: where it stopped
// early, and an "Auto" that Windows versions read differently.
Messages ListingTold(const OrderedValues& values)
{
    std::string text;
    const auto add = [&](const std::string& paragraph) { text += (text.empty() ? "" : "\n\n") + paragraph; };
    if (EnumerationEnd(values) < values.size())
        add(Told(IDS_LIST_NAME_TOO_LONG));
    // The box is clear where the listing leaves it as it was: the dialog
    // opens with it clear, and each listing again starts from it clear.
    const RegValue* pAuto = FindAuto(values);
    if (!IsPlainAuto(pAuto))
        add(AutoTold(*pAuto, AutoBoxOf(values) == AutoBox::kChecked));
    return text.empty() ? Messages{} : Messages{ text };
}

// One refused call: the nth of a function (none for 0), during the first
// listing or during "&Set" with the listing after it; and, when
// bRefuseDebugger, every write of "Debugger" during "&Set" refused besides,
// as when a policy holds it.
struct Refusal
{
    RegistryFaults::Function function;
    LONG nError;
    int nCall;
    bool bDuringSet;
    bool bRefuseDebugger;
};

std::string Describe(const Refusal& refusal)
{
    const std::string debugger = refusal.bRefuseDebugger ? "every write of Debugger refused" : "";
    if (refusal.nCall == 0)
        return debugger;
    return std::string(RegistryFaults::Name(refusal.function)) + " call " + std::to_string(refusal.nCall) +
           (refusal.bDuringSet ? " during Set" : " during the first listing") + " refused with " +
           std::to_string(refusal.nError) + (debugger.empty() ? "" : ", and " + debugger);
}

// What Windows refused during one phase of a run, the first listing or
// "&Set" with the listing after it: the refused call, if it came then, and
// the writes of "Debugger".
struct Refused
{
    const Refusal* pCall = NULL;
    bool bDebuggerWrites = false;

    bool Is(RegistryFaults::Function function) const { return pCall != NULL && pCall->function == function; }
    // Windows answered that a value does not exist, as when another program
    // has just removed it.
    bool Gone() const { return pCall != NULL && pCall->nError == ERROR_FILE_NOT_FOUND; }
    // The call of the enumeration that was refused, 0 for none: the nth
    // call asks for the value at index n - 1.
    int EnumerationCall() const { return Is(RegistryFaults::kRegEnumValueW) ? pCall->nCall : 0; }
    // The reasons that a message gives for them: Windows' words for its
    // error, the program's own for its memory; a list view gives none.
    std::vector<DWORD> Reasons() const
    {
        std::vector<DWORD> reasons;
        if (Is(RegistryFaults::kMalloc))
            reasons.push_back(kOutOfMemory);
        else if (pCall != NULL && !Is(RegistryFaults::kListRowMessage))
            reasons.push_back(static_cast<DWORD>(pCall->nError));
        if (bDebuggerWrites)
            reasons.push_back(ERROR_ACCESS_DENIED);
        return reasons;
    }
    // The reason of a read refused, or of the program's memory for the name
    // to read by: what keeps a value from being read at all. A value that
    // Windows answers is gone was read, and is none.
    std::vector<DWORD> ReadReasons() const
    {
        if (Is(RegistryFaults::kMalloc))
            return { kOutOfMemory };
        if ((Is(RegistryFaults::kRegQueryValueExA) || Is(RegistryFaults::kRegQueryValueExW)) && !Gone())
            return { static_cast<DWORD>(pCall->nError) };
        return {};
    }
};

// What the message boxes of one phase told, a paragraph at a time: a
// sentence of the string table, its reason on the line under it if it has
// one, or the data of a lost line; a blank line between two. A check that
// finds the dialog or the key not as asked is excused only by the paragraph
// that tells that outcome, with a reason that the phase's refusals give.
class Telling
{
public:
    Telling(const Messages& told, std::vector<DWORD> reasons) : m_told(told), m_reasons(std::move(reasons))
    {
        for (const std::string& message : told)
        {
            for (size_t at = 0;;)
            {
                const size_t end = message.find("\n\n", at);
                m_paragraphs.push_back(message.substr(at, end == std::string::npos ? std::string::npos : end - at));
                if (end == std::string::npos)
                    break;
                at = end + 2;
            }
        }
    }

    bool Has(const std::string& paragraph) const
    {
        return std::find(m_paragraphs.begin(), m_paragraphs.end(), paragraph) != m_paragraphs.end();
    }
    // String nID with insert for its %1, and no reason.
    bool Says(UINT nID, const std::string& insert = "") const { return Has(Told(nID, insert)); }
    // The same with one of the phase's reasons.
    bool SaysWhy(UINT nID, const std::string& insert = "") const { return SaysWhy(nID, m_reasons, insert); }
    // The same with one of these, which the phase's refusals give.
    bool SaysWhy(UINT nID, const std::vector<DWORD>& reasons, const std::string& insert = "") const
    {
        return std::any_of(reasons.begin(), reasons.end(),
                           [&](DWORD dwReason) { return Has(Told(nID, insert, dwReason)); });
    }
    // The sentence, whatever its reason: what the program says it did,
    // which the key must bear out.
    bool Tells(UINT nID, const std::string& insert = "") const
    {
        const std::string sentence = ProgramText(nID, insert);
        return std::any_of(m_paragraphs.begin(), m_paragraphs.end(), [&](const std::string& paragraph) {
            return paragraph == sentence || paragraph.compare(0, sentence.size() + 1, sentence + "\n") == 0;
        });
    }
    std::string Text() const
    {
        std::string text;
        for (const std::string& message : m_told)
            text += "[" + message + "]\n";
        return text.empty() ? "(nothing)\n" : text;
    }

private:
    Messages m_told;
    std::vector<DWORD> m_reasons;
    std::vector<std::string> m_paragraphs;
};

// What a listing of the key (values in the registry's order) left in the
// dialog, and what it told: the rows of the values up to where the
// enumeration stops, at the first name too long for the list or at the call
// that Windows refused, and the box as "Auto" makes it (bKept where the
// listing leaves it as it was). Where they are not, only the message that
// tells that outcome excuses them: a list cut short, one that says where it
// stopped; a row missing, the one that names it as refused; a marker where
// the key holds a line, the one that names the value as not read, with its
// reason; a box that is not what "Auto" holds, the one that says "Auto"
// could not be read; none read at all, the one that says the key could not
// be read or the list cleared.
void ExpectListed(const char* what, const std::vector<ListRow>& rows, bool bBox, bool bKept,
                  const OrderedValues& values, const Telling& told, const Refused& refused)
{
    SCOPED_TRACE(std::string(what) + ", told:\n" + told.Text());
    if (told.SaysWhy(IDS_LIST_NOT_READ, kAeDebugPath) || told.Says(IDS_LIST_NOT_CLEARED))
    {
        EXPECT_EQ(bBox, bKept) << "the listing read nothing, and changed the box";
        return;
    }

    size_t nEnd = EnumerationEnd(values);
    bool bStopped = nEnd < values.size();
    if (refused.EnumerationCall() > 0)
    {
        nEnd = std::min(nEnd, static_cast<size_t>(refused.EnumerationCall() - 1));
        bStopped = true;
    }
    // Windows' ERROR_MORE_DATA is a name too long for the list.
    const bool bToldStopped = told.Says(IDS_LIST_NAME_TOO_LONG) || told.SaysWhy(IDS_LIST_STOPPED);
    EXPECT_EQ(bToldStopped, bStopped) << (bStopped ? "the listing stopped before the last value, and did not say so"
                                                   : "the listing says it stopped, and it reached the last value");

    const std::string marker = UnreadableMarker();
    size_t nRow = 0;
    for (const ListRow& expected : ListingOf(values, nEnd))
    {
        if (nRow < rows.size() && rows[nRow].name == expected.name)
        {
            const ListRow& row = rows[nRow++];
            EXPECT_TRUE(row.commandLine == expected.commandLine ||
                        (row.commandLine == marker && told.SaysWhy(IDS_LIST_VALUE_NOT_READ, row.name)))
                << "row \"" << row.name << "\" shows \"" << row.commandLine << "\" where the key holds \""
                << expected.commandLine << "\", and no message says that the value could not be read";
            continue;
        }
        EXPECT_TRUE(told.Says(IDS_LIST_ROW_REFUSED, expected.name))
            << "no row of \"" << expected.name << "\", and no message says that it could not be added";
    }
    for (; nRow < rows.size(); ++nRow)
    {
        ADD_FAILURE() << "row \"" << rows[nRow].name << "\" (\"" << rows[nRow].commandLine
                      << "\") is not the next value that the listing reaches";
    }
    for (const ListRow& row : rows)
    {
        EXPECT_TRUE(row.commandLine == marker || !told.Tells(IDS_LIST_VALUE_NOT_READ, row.name))
            << "\"" << row.name << "\" is told as not read, and its row shows its command line";
    }

    // Windows that answers that "Auto" is gone leaves the box as for none.
    const AutoBox box = AutoBoxOf(values);
    const bool bAsAuto = box == AutoBox::kKept ? bBox == bKept : bBox == (box == AutoBox::kChecked);
    EXPECT_TRUE(bAsAuto || told.SaysWhy(IDS_LIST_AUTO_UNREADABLE) || (refused.Gone() && bBox == bKept))
        << "the box is " << (bBox ? "checked" : "clear") << ", not what Auto makes it, and no message says that Auto "
        << "could not be read";
}

std::string Describe(const KeyState& state)
{
    std::ostringstream os;
    for (const auto& [name, value] : state)
    {
        os << "  \"" << (name.size() > 40 ? name.substr(0, 40) + "..." : name) << "\" (" << name.size()
           << " characters): " << value << "\n";
    }
    return os.str();
}

// What "&Set" may have done to the key, whatever failed on the way, and
// that it told truly whatever it could not do. The row named *pSelected
// (none for NULL) was selected; the box was bBoxAtOpen when the dialog
// opened and bChecked at Set. atStart is what the listing before Set told,
// atSet what Set and the listing after it told, listed and set what Windows
// refused in each. Answers how many command lines the key lost, each of
// which the message box must name.
int ExpectCommandLinesKept(const KeyState& before, const KeyState& after, const std::string* pSelected,
                           bool bBoxAtOpen, bool bChecked, const std::vector<std::string>& writes,
                           const Telling& atStart, const Telling& atSet, const Refused& listed, const Refused& set)
{
    SCOPED_TRACE("key before:\n" + Describe(before) + "key after:\n" + Describe(after) + "Set told:\n" + atSet.Text());
    const char* const writable[] = { "Auto", "Debugger", "Previous debugger" };
    const auto isWritable = [&](const std::string& name) {
        return std::any_of(std::begin(writable), std::end(writable),
                           [&](const char* psz) { return _stricmp(psz, name.c_str()) == 0; });
    };
    static const std::string aeDebug = AeDebugFullPath() + "\\";
    // "Auto" is written first, if at all (a refused name or call writes nothing).
    for (size_t i = 1; i < writes.size(); ++i)
    {
        EXPECT_NE(_stricmp(writes[i].substr(std::min(aeDebug.size(), writes[i].size())).c_str(), "Auto"), 0)
            << "Auto written after " << writes.front();
    }
    for (const std::string& write : writes)
    {
        const bool bInKey = write.size() > aeDebug.size() && _strnicmp(write.c_str(), aeDebug.c_str(), aeDebug.size()) == 0;
        EXPECT_TRUE(bInKey && isWritable(write.substr(aeDebug.size()))) << "wrote " << write;
    }
    for (const auto& [name, value] : before)
    {
        const RegValue* pAfter = Find(after, name);
        EXPECT_TRUE(pAfter != NULL) << "\"" << name << "\" was deleted";
        if (pAfter != NULL && !isWritable(name))
        {
            EXPECT_EQ(*pAfter, value) << "\"" << name << "\" changed";
        }
    }
    for (const auto& [name, value] : after)
        EXPECT_TRUE(Find(before, name) != NULL || isWritable(name)) << "\"" << name << "\" was created";

    const auto same = [](const RegValue* pA, const RegValue* pB) {
        return (pA == NULL && pB == NULL) || (pA != NULL && pB != NULL && *pA == *pB);
    };
    // "Auto" that Windows versions read differently, or that the listing
    // did not read (it said it could not read the key, clear the list or
    // read "Auto"), is written only when the user changed the box. Not
    // written as asked, only a message about "Auto" or the key tells why:
    // that another program changed it, only while the box is as the listing
    // left it.
    const RegValue* pAutoBefore = Find(before, "Auto");
    const RegValue* pAutoAfter = Find(after, "Auto");
    const bool bAutoUnread = atStart.Tells(IDS_LIST_AUTO_UNREADABLE) || atStart.Tells(IDS_LIST_NOT_READ, kAeDebugPath) ||
                             atStart.Tells(IDS_LIST_NOT_CLEARED);
    const bool bBoxChanged = bChecked != bBoxAtOpen;
    const bool bAutoAsked = (IsPlainAuto(pAutoBefore) && !bAutoUnread) || bBoxChanged;
    // Windows that answers at Set that "Auto" is gone has it written as
    // text, as for none.
    const bool bAutoDone =
        bAutoAsked ? pAutoAfter != NULL && (*pAutoAfter == AutoFor(pAutoBefore, bChecked) ||
                                            (set.Gone() && *pAutoAfter == AutoFor(NULL, bChecked)))
                   : same(pAutoBefore, pAutoAfter);
    EXPECT_TRUE(same(pAutoBefore, pAutoAfter) || bAutoDone)
        << "Auto: " << (pAutoAfter ? ::testing::PrintToString(*pAutoAfter) : "(none)");
    // The key's path, copied once as the dialog opens, lost for want of
    // memory: no Set can open the key.
    const bool bPathLost = atStart.Has(Told(IDS_LIST_NOT_READ, kAeDebugPath, kOutOfMemory));
    const bool bNothingChanged =
        atSet.SaysWhy(IDS_SET_NOTHING_CHANGED) || (bPathLost && atSet.Has(Told(IDS_SET_NOTHING_CHANGED, "", kOutOfMemory)));
    EXPECT_TRUE(bAutoDone || atSet.SaysWhy(IDS_SET_AUTO_REFUSED) || (!bBoxChanged && atSet.Says(IDS_SET_AUTO_CHANGED)) ||
                atSet.SaysWhy(IDS_SET_NOT_OPENED, kAeDebugPath) || bNothingChanged)
        << "Auto is not what the box asks for, and no message about Auto or the key says why";

    // Text and type are kept together: a value counts as kept only with both.
    const RegValue* pDebuggerBefore = Find(before, "Debugger");
    const RegValue* pDebuggerAfter = Find(after, "Debugger");
    const std::optional<RegValue> selected = pSelected != NULL ? Moved(Find(before, *pSelected)) : std::nullopt;
    const bool bSelectedActive = selected && pDebuggerAfter != NULL && *pDebuggerAfter == *selected;
    EXPECT_TRUE(same(pDebuggerBefore, pDebuggerAfter) || bSelectedActive)
        << "Debugger is neither what it was nor the selected row's command line";

    const std::optional<std::string> activeLine = CommandLine(pDebuggerBefore);
    const std::optional<RegValue> active = Moved(pDebuggerBefore);
    const RegValue* pPreviousBefore = Find(before, "Previous debugger");
    const RegValue* pPreviousAfter = Find(after, "Previous debugger");
    const bool bActiveSaved = active && !activeLine->empty() && pPreviousAfter != NULL && *pPreviousAfter == *active;
    EXPECT_TRUE(same(pPreviousBefore, pPreviousAfter) || bActiveSaved)
        << "Previous debugger is neither what it was nor the former active command line";
    if (pDebuggerBefore != NULL && activeLine != std::string())
    {
        EXPECT_TRUE(same(pDebuggerBefore, pDebuggerAfter) || bActiveSaved) << "the active command line was lost";
    }

    // No command line that the key held is gone, unless the message box
    // names it in a paragraph of its own, whole: its text, or the bytes of a
    // value that is not text. A Set that did all it was asked replaces what
    // "Previous debugger" held, as it must: it holds one command line.
    const bool bReplaced = bSelectedActive && bActiveSaved;
    int nLost = 0;
    for (const auto& [name, value] : before)
    {
        if (_stricmp(name.c_str(), "Auto") == 0 || (bReplaced && _stricmp(name.c_str(), "Previous debugger") == 0))
            continue;
        const std::optional<std::string> line = CommandLine(&value);
        const bool bKept = std::any_of(after.begin(), after.end(), [&](const auto& now) {
            return now.second == value || (line && CommandLine(&now.second) == line);
        });
        const bool bText = value.type == REG_SZ || value.type == REG_EXPAND_SZ;
        const auto zero = std::find(value.data.begin(), value.data.end(), 0);
        const std::string named = bText ? std::string(value.data.begin(), zero) : Hex(value.data);
        // Empty text in "Debugger" is no active command line: Set replaces
        // it, and nothing is lost.
        const bool bNoActiveLine = bText && named.empty() && _stricmp(name.c_str(), "Debugger") == 0;
        if (bKept || bNoActiveLine)
            continue;
        ++nLost;
        if (named.empty())
        {
            // Nothing to copy: the box says that it held nothing, and has no
            // empty paragraph that the one before it could pass for.
            EXPECT_TRUE(atSet.SaysWhy(IDS_SET_PREVIOUS_LOST_EMPTY, TypeName(value.type)) && !atSet.Has(""))
                << "what \"" << name << "\" held, empty " << TypeName(value.type) << ", is in the key no more, and "
                << "the message box does not say that it held nothing, or has an empty paragraph";
            continue;
        }
        EXPECT_TRUE(atSet.Has(named)) << "what \"" << name << "\" held is in the key no more, and no paragraph of the "
                                      << "message box is \"" << named << "\"";
    }

    // The selected row's command line is to be made the active one unless it
    // already is: the same bytes of the same type, or no text where there
    // is none.
    bool bSelectionAsked = pSelected != NULL;
    if (bSelectionAsked && selected && (active || pDebuggerBefore == NULL))
    {
        const std::string selectedLine = *CommandLine(&*selected);
        const std::string activeText = active ? *activeLine : std::string();
        bSelectionAsked = selectedLine != activeText || (!activeText.empty() && selected->type != active->type);
    }
    // Not made active, a message of Set tells why, and truly: the key could
    // not be opened or the program's names copied; the row is no whole text,
    // the listing could not read it, or now the list view cannot give it
    // back; the active
    // line is no whole text, its read is refused now, the listing could not
    // read it, or Windows answered that it is gone; or a write was refused.
    // Each for its own cause: "the active line could not be read" only for
    // a "Debugger" that is no command line, a read refused, or the program's
    // memory for the name to read it by.
    const std::string selectedName = pSelected != NULL ? *pSelected : std::string();
    const std::string debuggerName =
        before.count("Debugger") > 0 ? before.find("Debugger")->first : std::string("Debugger");
    const bool bDebuggerNotListed = atStart.SaysWhy(IDS_LIST_VALUE_NOT_READ, debuggerName) ||
                                    atStart.SaysWhy(IDS_LIST_VALUE_NOT_READ, "Debugger");
    const bool bToldWhy =
        atSet.SaysWhy(IDS_SET_NOT_OPENED, kAeDebugPath) || bNothingChanged ||
        (!selected && atSet.Says(IDS_SET_ROW_UNREADABLE, selectedName)) ||
        (atStart.SaysWhy(IDS_LIST_VALUE_NOT_READ, selectedName) && atSet.Says(IDS_SET_ROW_NOT_READ, selectedName)) ||
        (set.Is(RegistryFaults::kListRowMessage) && atSet.Says(IDS_SET_ROW_NOT_GIVEN)) ||
        (pDebuggerBefore != NULL && !activeLine && atSet.Says(IDS_SET_ACTIVE_UNKNOWN)) ||
        atSet.SaysWhy(IDS_SET_ACTIVE_UNKNOWN, set.ReadReasons()) ||
        (bDebuggerNotListed && atSet.Says(IDS_SET_DEBUGGER_NOT_LISTED)) ||
        ((listed.Gone() || set.Gone()) && atSet.Says(IDS_SET_DEBUGGER_CHANGED)) ||
        atSet.SaysWhy(IDS_SET_PREVIOUS_NOT_KEPT) || atSet.SaysWhy(IDS_SET_PREVIOUS_REFUSED) ||
        atSet.SaysWhy(IDS_SET_DEBUGGER_REFUSED) || atSet.SaysWhy(IDS_SET_DEBUGGER_REFUSED_SAVED) ||
        atSet.SaysWhy(IDS_SET_DEBUGGER_REFUSED_RESTORED);
    EXPECT_TRUE(!bSelectionAsked || bSelectedActive || bToldWhy)
        << "the selected row's command line is not the active one, and no message of Set tells why";

    // What Set tells of the command lines, the key bears out; told nothing
    // of them, it did all that was asked.
    const bool bBothKept = same(pDebuggerBefore, pDebuggerAfter) && same(pPreviousBefore, pPreviousAfter);
    const std::string previousType = pPreviousBefore != NULL ? TypeName(pPreviousBefore->type) : std::string();
    const bool bToldLost = pPreviousBefore != NULL && (atSet.Tells(IDS_SET_PREVIOUS_LOST, previousType) ||
                                                       atSet.Tells(IDS_SET_PREVIOUS_LOST_EMPTY, previousType));
    const bool bToldLeft =
        atSet.Tells(IDS_SET_NOT_OPENED, kAeDebugPath) || atSet.Tells(IDS_SET_NOTHING_CHANGED) ||
        atSet.Tells(IDS_SET_ROW_UNREADABLE, selectedName) || atSet.Tells(IDS_SET_ROW_NOT_READ, selectedName) ||
        atSet.Tells(IDS_SET_ROW_NOT_GIVEN) ||
        atSet.Tells(IDS_SET_ACTIVE_UNKNOWN) || atSet.Tells(IDS_SET_DEBUGGER_CHANGED) ||
        atSet.Tells(IDS_SET_DEBUGGER_NOT_LISTED) || atSet.Tells(IDS_SET_PREVIOUS_NOT_KEPT) ||
        atSet.Tells(IDS_SET_PREVIOUS_REFUSED) || atSet.Tells(IDS_SET_DEBUGGER_REFUSED_RESTORED) ||
        (atSet.Tells(IDS_SET_DEBUGGER_REFUSED) && !bToldLost);
    if (bToldLeft)
    {
        EXPECT_TRUE(bBothKept) << "Set says that Debugger and Previous debugger hold what they held, and they do not";
    }
    else if (atSet.Tells(IDS_SET_DEBUGGER_REFUSED_SAVED))
    {
        EXPECT_TRUE(pPreviousBefore == NULL && same(pDebuggerBefore, pDebuggerAfter) && active && pPreviousAfter != NULL &&
                    *pPreviousAfter == *active)
            << "Set says that Previous debugger, which did not exist, holds the active command line, and Debugger is "
            << "as it was";
    }
    else if (bToldLost)
    {
        EXPECT_TRUE(same(pDebuggerBefore, pDebuggerAfter) && bActiveSaved)
            << "Set says that Previous debugger could not be put back and holds the active command line";
    }
    else if (bSelectionAsked)
    {
        EXPECT_TRUE(bSelectedActive && (activeLine && !activeLine->empty() ? bActiveSaved
                                                                             : same(pPreviousBefore, pPreviousAfter)))
            << "Set told nothing of the command lines, and did not make the selected one active with the one it "
            << "replaced kept as Previous debugger";
    }
    else
    {
        EXPECT_TRUE(bBothKept) << "no command line was to be set, and Debugger or Previous debugger changed";
    }
    return nLost;
}

bool Answers(HWND hDlg)
{
    DWORD_PTR dwResult = 0;
    return ::SendMessageTimeoutA(hDlg, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, Scaled(5000), &dwResult) != 0;
}

const char kActive[] = "C:\\dbg\\active.exe -p %ld -e %ld";
const char kPrevious[] = "C:\\dbg\\previous.exe -p %ld -e %ld";
const char kOther[] = "C:\\dbg\\other.exe -p %ld -e %ld";

// What Windows answers when it refuses each call. "Previous debugger" is
// put back only when Windows refused the new "Debugger".
const struct
{
    RegistryFaults::Function function;
    LONG nError;
    bool bRefuseDebugger;
} kRefusals[] = {
    { RegistryFaults::kRegOpenKeyExA, ERROR_ACCESS_DENIED, false },
    { RegistryFaults::kRegEnumValueW, ERROR_MORE_DATA, false },
    { RegistryFaults::kRegQueryValueExA, ERROR_FILE_NOT_FOUND, false },
    { RegistryFaults::kRegQueryValueExA, ERROR_NOT_ENOUGH_MEMORY, false },
    { RegistryFaults::kRegQueryValueExW, ERROR_FILE_NOT_FOUND, false },
    { RegistryFaults::kRegQueryValueExW, ERROR_NOT_ENOUGH_MEMORY, false },
    { RegistryFaults::kRegSetValueExA, ERROR_ACCESS_DENIED, false },
    { RegistryFaults::kRegSetValueExW, ERROR_ACCESS_DENIED, true },
    { RegistryFaults::kMalloc, ERROR_NOT_ENOUGH_MEMORY, false },
    { RegistryFaults::kListRowMessage, ERROR_NOT_ENOUGH_MEMORY, false },
};

// The calls of each function that a run made during the first listing (or
// the listing again, on a dialog already open) and during "&Set" with the
// listing after it.
struct CallCounts
{
    int list[RegistryFaults::kFunctionCount] = {};
    int set[RegistryFaults::kFunctionCount] = {};
};

// Whether writes, as RegistryFaults records them, put "Previous debugger"
// back: wrote it after "Debugger".
bool PutsBack(const std::vector<std::string>& writes)
{
    const auto named = [](const std::string& write, const std::string& name) {
        const std::string end = "\\" + name;
        return write.size() >= end.size() && _stricmp(write.c_str() + write.size() - end.size(), end.c_str()) == 0;
    };
    const auto debugger = std::find_if(writes.begin(), writes.end(), [&](const std::string& write) {
        return named(write, "Debugger");
    });
    return std::any_of(debugger, writes.end(),
                       [&](const std::string& write) { return named(write, "Previous debugger"); });
}

// The main dialog, which lists the key again when the test asks: a run
// whose refusal, if any, comes during "&Set" starts from a listing of the
// key as it then is, on a dialog already open, as many times as the test
// needs. The box is cleared first, as it is when the dialog opens, and what
// the listing tells shows in its message box, as at the start.
class CListedAgainDlg : public CAeDebugDlg
{
public:
    void ListAgain()
    {
        SetChecked(m_hWnd, false);
        UpdateData(TRUE);
        RefreshDebuggerList();
    }
};

class CommandLineSafetyTest : public AeDebugDialogTest
{
protected:
    // What one run saw: the rows and the box as the dialog opened and after
    // "&Set", the row selected, and what the listing and Set told.
    struct Seen
    {
        std::vector<ListRow> rowsAtOpen;
        std::vector<ListRow> rowsAfter;
        bool bBoxAtOpen = false;
        bool bBoxAfter = false;
        std::string selected;
        bool bSelected = false;
        Messages toldAtStart;
        Messages told;
        // The key's opens during Set: a second is the listing after it.
        int nSetOpens = 0;
    };

    // What the last run met: its refused call, a refused write of
    // "Debugger", a put-back of "Previous debugger", and how many command
    // lines the key lost.
    struct Met
    {
        bool bInjected = false;
        bool bNameRefused = false;
        bool bPutBack = false;
        int nLost = 0;
    };

    // Arms the refusal for the first listing (bDuringSet FALSE) or for Set;
    // and, with bCount, counts the calls of that phase.
    void Arm(const Refusal* pRefusal, bool bDuringSet, DWORD dwUiThread, bool bCount)
    {
        if (bCount)
            m_faults.Count(dwUiThread);
        if (pRefusal != NULL && pRefusal->nCall > 0 && pRefusal->bDuringSet == bDuringSet)
            m_faults.Arm(pRefusal->function, pRefusal->nCall, pRefusal->nError, dwUiThread);
        if (pRefusal != NULL && pRefusal->bRefuseDebugger && bDuringSet)
            m_faults.RefuseWritesOf("Debugger", ERROR_ACCESS_DENIED);
    }

    // Ends the phase that Arm began, keeping its calls in counts.
    void Disarm(int (*pCounts)[RegistryFaults::kFunctionCount] = NULL)
    {
        m_faults.Disarm();
        for (int i = 0; pCounts != NULL && i < RegistryFaults::kFunctionCount; ++i)
            (*pCounts)[i] = m_faults.Counted(static_cast<RegistryFaults::Function>(i));
    }

    // On the open dialog: selects the row that choose picks from the rows
    // listed (none for -1), sets the box and presses "&Set", with the call
    // refused if one is given, and the calls of the listing before and of
    // Set counted into pCounts if given.
    void PressSet(HWND hDlg, const std::function<int(const std::vector<ListRow>&)>& choose, bool bCheck,
                  const Refusal* pRefusal, DWORD dwUiThread, Seen& seen, CallCounts* pCounts = NULL)
    {
        Disarm(pCounts != NULL ? &pCounts->list : NULL);
        m_faults.ClearWrites();
        // Read and set on the dialog's own thread, each message answered at once.
        EXPECT_TRUE(OnWindowThread(hDlg, [&] {
            seen.rowsAtOpen = ListRows(List(hDlg));
            seen.bBoxAtOpen = IsChecked(hDlg);
            const int nRow = choose(seen.rowsAtOpen);
            if (nRow >= 0 && nRow < static_cast<int>(seen.rowsAtOpen.size()))
            {
                SelectRow(List(hDlg), nRow);
                seen.selected = seen.rowsAtOpen[static_cast<size_t>(nRow)].name;
                seen.bSelected = true;
            }
            SetChecked(hDlg, bCheck);
        }));
        Arm(pRefusal, true, dwUiThread, true);
        seen.told = PressSetTelling(hDlg);
        Disarm(pCounts != NULL ? &pCounts->set : NULL);
        seen.nSetOpens = m_faults.Counted(RegistryFaults::kRegOpenKeyExA);
        EXPECT_TRUE(Answers(hDlg)) << "the dialog no longer answers";
        EXPECT_TRUE(OnWindowThread(hDlg, [&] {
            seen.rowsAfter = ListRows(List(hDlg));
            seen.bBoxAfter = IsChecked(hDlg);
        }));
    }

    // What became of the key, which held before (valuesBefore in the
    // registry's order), with pRefusal armed. When nothing was refused and
    // an outcome is given, the key must be exactly that, and Set must have
    // told pTold (or nothing); with bSwaps, it must have swapped "Debugger"
    // and "Previous debugger". What the run met goes to m_met.
    void ExpectKept(const KeyState& before, const OrderedValues& valuesBefore, const Seen& seen, bool bCheck,
                    const Refusal* pRefusal, bool bSwaps, const KeyState* pOutcome, const Messages* pTold)
    {
        m_met = {};
        m_met.bInjected = m_faults.Injected();
        m_met.bNameRefused = m_faults.NameRefused();
        m_met.bPutBack = PutsBack(m_faults.Writes());
        const bool bRefused = m_met.bInjected || m_met.bNameRefused;
        const KeyState after = Snapshot(m_key);
        Refused listed;
        Refused set;
        if (m_met.bInjected && pRefusal != NULL)
            (pRefusal->bDuringSet ? set : listed).pCall = pRefusal;
        set.bDebuggerWrites = m_met.bNameRefused;
        const Telling atStart(seen.toldAtStart, listed.Reasons());
        const Telling atSet(seen.told, set.Reasons());
        m_met.nLost = ExpectCommandLinesKept(before, after, seen.bSelected ? &seen.selected : NULL, seen.bBoxAtOpen,
                                             bCheck, m_faults.Writes(), atStart, atSet, listed, set);
        // Windows refused "Debugger" and nothing else: "Previous debugger",
        // if there was one, is put back exactly.
        const RegValue* pPrevious = Find(before, "Previous debugger");
        if (m_met.bNameRefused && !m_met.bInjected && pPrevious != NULL)
        {
            const RegValue* pPreviousAfter = Find(after, "Previous debugger");
            EXPECT_TRUE(pPreviousAfter != NULL && *pPreviousAfter == *pPrevious)
                << "Windows refused only Debugger, and Previous debugger is not what it was";
        }
        // The box starts unchecked. Set reads the list again when it changed
        // the key or found it changed, and the box then starts as the user
        // made it; otherwise the list and the box stay as they were.
        ExpectListed("the dialog opened", seen.rowsAtOpen, seen.bBoxAtOpen, false, valuesBefore, atStart, listed);
        if (seen.nSetOpens >= 2 || atSet.SaysWhy(IDS_LIST_NOT_READ, kAeDebugPath))
        {
            ExpectListed("after Set", seen.rowsAfter, seen.bBoxAfter, bCheck, m_key.Values(), atSet, set);
        }
        else
        {
            EXPECT_EQ(seen.rowsAfter, seen.rowsAtOpen) << "Set did not read the list again, and its rows changed";
            EXPECT_EQ(seen.bBoxAfter, bCheck) << "Set did not read the list again, and the box changed";
        }
        if (!bRefused)
        {
            EXPECT_EQ(seen.toldAtStart, ListingTold(valuesBefore)) << "with nothing refused";
            if (bSwaps)
            {
                // The previous choice is restored, and the one it replaces
                // kept, each exactly, in its own type.
                EXPECT_EQ(seen.bSelected ? seen.selected : "(none)", "Previous debugger") << "the row selected";
                EXPECT_EQ(Held(after, "Debugger"), Moved(Find(before, "Previous debugger")))
                    << "with nothing refused, Debugger is not what Previous debugger held";
                EXPECT_EQ(Held(after, "Previous debugger"), Moved(Find(before, "Debugger")))
                    << "with nothing refused, Previous debugger is not the former active command line";
            }
            if (pOutcome != NULL)
            {
                EXPECT_EQ(after, *pOutcome) << "with nothing refused";
                EXPECT_EQ(seen.told, pTold != NULL ? *pTold : Messages{}) << "with nothing refused";
            }
        }
    }

    // Opens the dialog on the key, with the call refused if one is given,
    // presses "&Set" as above, then checks what became of the key.
    void RunSet(const std::function<int(const std::vector<ListRow>&)>& choose, bool bCheck,
                const Refusal* pRefusal = NULL, const KeyState* pOutcome = NULL, const Messages* pTold = NULL,
                bool bSwaps = false)
    {
        const KeyState before = Snapshot(m_key);
        const OrderedValues valuesBefore = m_key.Values();
        const DWORD dwUiThread = ::GetCurrentThreadId();
        Seen seen;
        CAeDebugDlg dlg;
        m_faults.ForgetRefusals();
        RunModal(
            [&] {
                Arm(pRefusal, false, dwUiThread, false);
                return dlg.DoModal();
            },
            [&](HWND hDlg) { PressSet(hDlg, choose, bCheck, pRefusal, dwUiThread, seen); }, &seen.toldAtStart);
        m_faults.Disarm();
        ExpectKept(before, valuesBefore, seen, bCheck, pRefusal, bSwaps, pOutcome, pTold);
    }

    // One run that RunSets makes: the key's values, the row chosen, the box,
    // the refusal (none, or one during Set), what nothing refused must
    // leave, where to count its calls, and whether it swaps "Debugger" and
    // "Previous debugger"; trace names it in failures.
    struct Planned
    {
        std::string trace;
        OrderedValues values;
        std::function<int(const std::vector<ListRow>&)> choose;
        bool bCheck = false;
        const Refusal* pRefusal = NULL;
        const KeyState* pOutcome = NULL;
        const Messages* pTold = NULL;
        CallCounts* pCounts = NULL;
        bool bSwaps = false;
    };

    // The runs that next() plans, until it plans none, as RunSet makes them
    // but on one dialog: the key is filled with each run's values and listed
    // again. Opening a dialog is what costs most in an emulated machine.
    // The first run's listing is the dialog's first, the others' listings
    // again; each run's calls are counted where it asks.
    void RunSets(const std::function<bool(Planned&)>& next)
    {
        Planned run;
        if (!next(run))
            return;
        Fill(m_key, run.values);
        const DWORD dwUiThread = ::GetCurrentThreadId();
        Messages toldAtStart;
        CListedAgainDlg dlg;
        m_faults.ForgetRefusals();
        RunModal(
            [&] {
                Arm(NULL, false, dwUiThread, run.pCounts != NULL);
                return dlg.DoModal();
            },
            [&](HWND hDlg) {
                for (bool bFirst = true;; bFirst = false)
                {
                    SCOPED_TRACE(run.trace);
                    Seen seen;
                    seen.toldAtStart = toldAtStart;
                    if (!bFirst)
                    {
                        Fill(m_key, run.values);
                        m_faults.ForgetRefusals();
                        seen.toldAtStart = CloseMessageBoxesDuring(dwUiThread, [&] {
                            EXPECT_TRUE(OnWindowThread(hDlg, [&] {
                                Arm(NULL, false, dwUiThread, run.pCounts != NULL);
                                dlg.ListAgain();
                            }));
                        });
                    }
                    const KeyState before = Snapshot(m_key);
                    const OrderedValues valuesBefore = m_key.Values();
                    PressSet(hDlg, run.choose, run.bCheck, run.pRefusal, dwUiThread, seen, run.pCounts);
                    ExpectKept(before, valuesBefore, seen, run.bCheck, run.pRefusal, run.bSwaps, run.pOutcome, run.pTold);
                    if (!next(run))
                        break;
                }
            },
            &toldAtStart);
        m_faults.Disarm();
    }

    RegistryFaults m_faults;
    Met m_met;
};

// A key of the refused-call cases: its values, the row selected and the
// box, what "&Set" changes and tells when nothing is refused, whether it
// then puts "Previous debugger" back once Windows refuses "Debugger", and
// whether "Debugger" cannot be read as text, so that the program asks
// whether it is there at all (the one read through the ANSI function).
struct RefusalCase
{
    const char* what;
    OrderedValues values;
    const char* selected;
    bool bCheck;
    OrderedValues changes;
    Messages told;
    bool bPutsBack;
    bool bAsksIfThere = false;
};

const std::vector<RefusalCase>& RefusalCases()
{
    static const std::vector<RefusalCase> cases = [] {
        const OrderedValues typical = {
            { "Auto", Sz("1") },       { "Debugger", Sz(kActive) }, { "Previous debugger", Sz(kPrevious) },
            { "Another", Sz(kOther) }, { "Same", Sz(kActive) },
            { "UserDebuggerHotKey", Dword(0) },
        };
        // Wine enumerates in name order: "Another" and "Alpha" come before
        // "Debugger", and the long name stands between them.
        const std::string name260 = "C" + std::string(259, 'c');
        return std::vector<RefusalCase>{
            { "typical, the Previous debugger row", typical, "Previous debugger", false,
              { { "Debugger", Sz(kPrevious) }, { "Previous debugger", Sz(kActive) } }, {}, true },
            { "typical, a row listed before Debugger", typical, "Another", true,
              { { "Auto", Sz("0") }, { "Debugger", Sz(kOther) }, { "Previous debugger", Sz(kActive) } }, {}, true },
            { "typical, the row equal to the active one", typical, "Same", false, {}, {}, false },
            { "no Debugger, Auto a number",
              { { "Auto", Dword(0) }, { "Previous debugger", Sz(kPrevious) }, { "Other", Sz(kOther) } }, "Other", false,
              { { "Auto", Dword(1) }, { "Debugger", Sz(kOther) } }, {}, false, true },
            { "unreadable Debugger",
              { { "Debugger", Raw(REG_BINARY, "bin") }, { "Previous debugger", Sz(kPrevious) }, { "Other", Sz(kOther) } },
              "Other", true, { { "Auto", Sz("0") } }, { Told(IDS_SET_ACTIVE_UNKNOWN) }, false, true },
            // "Debugger" is read by its name, and saved.
            { "the listing stops before Debugger",
              { { "Alpha", Sz(kOther) }, { name260, Sz(kOther) }, { "Debugger", Sz(kActive) },
                { "Previous debugger", Sz(kPrevious) } },
              "Alpha", false,
              { { "Auto", Sz("1") }, { "Debugger", Sz(kOther) }, { "Previous debugger", Sz(kActive) } },
              { Told(IDS_LIST_NAME_TOO_LONG) }, true },
            { "DEBUGGER in capitals, REG_EXPAND_SZ, another REG_EXPAND_SZ row",
              { { "DEBUGGER", Raw(REG_EXPAND_SZ, std::string(kActive) + '\0') },
                { "Another", Raw(REG_EXPAND_SZ, std::string(kOther) + '\0') } },
              "Another", false,
              { { "Auto", Sz("1") },
                { "DEBUGGER", Raw(REG_EXPAND_SZ, std::string(kOther) + '\0') },
                { "Previous debugger", Raw(REG_EXPAND_SZ, std::string(kActive) + '\0') } },
              {}, false },
        };
    }();
    return cases;
}

// Each case with each kind of refusal a test of its own: GoogleTest's
// shards share them out between the tests that the emulated machine runs
// side by side, each about as long.
class EveryRefusedCallTest : public CommandLineSafetyTest,
                             public ::testing::WithParamInterface<std::tuple<size_t, size_t>>
{
};

TEST_P(EveryRefusedCallTest, KeepsEveryCommandLine)
{
    ASSERT_TRUE(m_faults.Installed());
    const RefusalCase& c = RefusalCases().at(std::get<0>(GetParam()));
    const auto& refusal = kRefusals[std::get<1>(GetParam())];
    // More calls of one function than any case makes: a count that goes on
    // is a fault of its own.
    const int kMostCalls = 200;
    Fill(m_key, c.values);
    KeyState outcome = Snapshot(m_key);
    for (const auto& [name, value] : c.changes)
        outcome[name] = value;
    const auto choose = [&](const std::vector<ListRow>& rows) { return FindRow(rows, c.selected); };
    // The first call, the second, ... until a run makes fewer: during the
    // first listing each run opens the dialog; during Set the runs share one.
    int nCall = 0;
    Refusal one = {};
    const auto tooMany = [&](bool bDuringSet) {
        ADD_FAILURE() << c.what << ": " << RegistryFaults::Name(refusal.function) << " called more than " << kMostCalls
                      << " times " << (bDuringSet ? "during Set" : "during the first listing") << "; stopped there";
    };
    for (nCall = 1;; ++nCall)
    {
        one = { refusal.function, refusal.nError, nCall, false, refusal.bRefuseDebugger };
        SCOPED_TRACE(std::string(c.what) + ": " + Describe(one));
        Fill(m_key, c.values);
        RunSet(choose, c.bCheck, &one, &outcome, &c.told);
        if (!m_faults.Injected() || HasFailure())
            break;
        if (nCall == kMostCalls)
        {
            tooMany(false);
            break;
        }
    }
    const int nListed = nCall - 1;
    nCall = 0;
    RunSets([&](Planned& run) {
        // Once a run has not met its refused call, there are no more.
        if (nCall > 0 && (!m_faults.Injected() || HasFailure()))
            return false;
        if (nCall == kMostCalls)
        {
            tooMany(true);
            return false;
        }
        one = { refusal.function, refusal.nError, ++nCall, true, refusal.bRefuseDebugger };
        run = { std::string(c.what) + ": " + Describe(one), c.values, choose, c.bCheck, &one, &outcome, &c.told };
        return true;
    });
    const int nSet = nCall - 1;
    // Which calls the case makes, each refused in turn.
    const char* const pszName = RegistryFaults::Name(refusal.function);
    std::cout << c.what << ": " << pszName << "/list " << nListed << " " << pszName << "/set " << nSet << "\n";
    // Calls met through the hook: none would mean the hook never took the
    // import over, and every refusal above proved nothing. "Previous
    // debugger" is written back only where there was one to keep and
    // Windows refused "Debugger"; the ANSI read asks only whether a value
    // that could not be read is there.
    bool bMeets = true;
    if (refusal.function == RegistryFaults::kRegSetValueExW)
        bMeets = c.bPutsBack;
    else if (refusal.function == RegistryFaults::kRegQueryValueExA)
        bMeets = c.bAsksIfThere;
    EXPECT_EQ(nListed + nSet > 0, bMeets) << pszName << (bMeets ? " never came through its hook" : " was called");
}

std::string RefusalTestName(const ::testing::TestParamInfo<std::tuple<size_t, size_t>>& info)
{
    const auto& refusal = kRefusals[std::get<1>(info.param)];
    std::string name = std::to_string(std::get<0>(info.param)) + "_";
    for (const char* psz = RegistryFaults::Name(refusal.function); *psz != '\0'; ++psz)
        if (isalnum(static_cast<unsigned char>(*psz)))
            name += *psz;
    return name + "_" + std::to_string(refusal.nError);
}

INSTANTIATE_TEST_SUITE_P(Case, EveryRefusedCallTest,
                         ::testing::Combine(::testing::Range<size_t>(0, RefusalCases().size()),
                                            ::testing::Range<size_t>(0, std::size(kRefusals))),
                         RefusalTestName);

// Keys of a few values, each a likely troublemaker: the names the program
// treats specially in any case, the unnamed value, names of 259 and 260
// characters, every type, text with and without its zero byte around the
// buffer's 260 bytes.
class RandomKey
{
public:
    explicit RandomKey(unsigned nSeed) : m_rng(nSeed) {}

    std::vector<std::pair<std::string, RegValue>> Next()
    {
        std::vector<std::pair<std::string, RegValue>> values;
        const int nValues = Pick(0, 7);
        for (int i = 0; i < nValues; ++i)
        {
            const std::string name = Name();
            const bool bTaken = std::any_of(values.begin(), values.end(), [&](const auto& value) {
                return _stricmp(value.first.c_str(), name.c_str()) == 0;
            });
            // "Auto" is as often a number as text, as real machines keep it.
            const bool bNumber = _stricmp(name.c_str(), "Auto") == 0 && Pick(0, 1) == 0;
            if (!bTaken)
                values.emplace_back(name, bNumber ? Dword(static_cast<DWORD>(Pick(0, 2))) : Value());
        }
        return values;
    }

    int Pick(int nLow, int nHigh) { return std::uniform_int_distribution<int>(nLow, nHigh)(m_rng); }

    // Text that the program reads whole, with its zero byte in its 260-byte
    // buffer; of six characters at least, so that a part of it is not it.
    std::string Line()
    {
        static const size_t lengths[] = { 258, 259 };
        return Text(Pick(0, 3) == 0 ? lengths[Pick(0, 1)] : static_cast<size_t>(Pick(6, 40)));
    }

private:
    std::string Name()
    {
        static const char* const special[] = { "Debugger", "DEBUGGER",          "debugger",
                                               "Debugger", "Previous debugger", "PREVIOUS DEBUGGER",
                                               "Auto",     "AUTO",              "UserDebuggerHotKey",
                                               "" };
        switch (Pick(0, 9))
        {
        case 0:
        case 1:
        case 2:
        case 3:
            return special[Pick(0, static_cast<int>(std::size(special)) - 1)];
        case 4:
        case 5:
        {
            // Wine enumerates in name order, so where a long name stands
            // among the others decides which of them the listing reaches:
            // most of these come before "Debugger".
            std::string name(1, static_cast<char>('A' + Pick(0, 4)));
            name += Word(1);
            return name + std::string(Pick(0, 1) ? 257 : 258, name[1]);
        }
        default:
            return Word(static_cast<size_t>(Pick(1, 8)));
        }
    }

    std::string Word(size_t cch)
    {
        std::string word;
        for (size_t i = 0; i < cch; ++i)
            word += static_cast<char>((Pick(0, 1) ? 'a' : 'A') + Pick(0, 25));
        return word;
    }

    std::string Text(size_t cch)
    {
        static const char chars[] = "abcXYZ019 -%\\:.";
        std::string text;
        for (size_t i = 0; i < cch; ++i)
            text += chars[Pick(0, static_cast<int>(sizeof chars) - 2)];
        return text;
    }

    RegValue Value()
    {
        static const size_t lengths[] = { 0, 1, 5, 30, 258, 259, 260, 261 };
        const size_t cch = Pick(0, 3) == 0 ? lengths[Pick(0, 7)] : static_cast<size_t>(Pick(1, 40));
        std::string text = Pick(0, 4) == 0 ? std::string(Pick(0, 1) ? "0" : "1") : Text(cch);
        if (Pick(0, 3) != 0)
            text.push_back('\0');
        switch (Pick(0, 9))
        {
        case 0:
        case 1:
            return Raw(REG_EXPAND_SZ, text);
        case 2:
            return Raw(REG_BINARY, text);
        case 3:
            return Dword(static_cast<DWORD>(Pick(0, 2)));
        default:
            return Raw(REG_SZ, text);
        }
    }

    std::mt19937 m_rng;
};

// A key whose Set must put "Previous debugger" back when Windows refuses
// "Debugger": both hold text that the program reads whole, and differ; with
// bEmpty, "Previous debugger" the empty text, which a box that cannot put it
// back has nothing to offer of. Names too long to list go, so that the
// listing reaches "Previous debugger".
void MakeRestorable(OrderedValues& values, RandomKey& random, bool bEmpty)
{
    values.erase(std::remove_if(values.begin(), values.end(),
                                [](const auto& value) {
                                    return value.first.size() > 259 || _stricmp(value.first.c_str(), "Debugger") == 0 ||
                                           _stricmp(value.first.c_str(), "Previous debugger") == 0;
                                }),
                 values.end());
    const std::string active = random.Line();
    std::string previous = random.Line();
    while (previous == active)
        previous = random.Line();
    if (bEmpty)
        previous.clear();
    values.emplace_back("Debugger", Sz(active));
    values.emplace_back("Previous debugger", Raw(random.Pick(0, 1) ? REG_SZ : REG_EXPAND_SZ, previous + '\0'));
}

TEST_F(CommandLineSafetyTest, RandomKeysKeepEveryCommandLine)
{
    ASSERT_TRUE(m_faults.Installed());
    const unsigned kSeed = 20261214;
    // The 32-bit build runs in an emulated machine, ten times slower. What it
    // puts at risk that the 64-bit build does not is the width of its types
    // and of its registry view, which the first keys already reach; the rules
    // themselves are the same code, which the 64-bit build runs on all 200.
#ifdef _WIN64
    const int kKeys = 200;
#else
    const int kKeys = 50;
#endif
    RandomKey random(kSeed);
    // The keys, each with its refusal, box and a generator of its own for
    // the row it chooses.
    struct Key
    {
        OrderedValues values;
        // The "Previous debugger" row is chosen; and, with bPutBack, every
        // write of "Debugger" refused, so that it must be put back.
        bool bPrevious = false;
        bool bPutBack = false;
        // Meant to meet the refusal: its call, when nCall is not 0, drawn
        // once the key's calls are counted.
        bool bRefuse = false;
        Refusal refusal = {};
        bool bCheck = false;
        std::mt19937 rng;
        // The calls that the key makes with nothing refused but "Debugger".
        CallCounts counts;
        Refusal unarmed = {};
    };
    std::vector<Key> keys(kKeys);
    for (int nKey = 0; nKey < kKeys; ++nKey)
    {
        Key& key = keys[static_cast<size_t>(nKey)];
        key.values = random.Next();
        // Every fourth key chooses a "Previous debugger" that it can restore;
        // every other of those has every write of "Debugger" refused, so
        // that it must be put back, and every other of those that too; of
        // which every other holds the empty text.
        key.bPrevious = nKey % 4 == 0;
        if (key.bPrevious)
            MakeRestorable(key.values, random, nKey % 32 == 16);
        key.bPutBack = nKey % 8 == 0;
        if (key.bPutBack)
        {
            key.bRefuse = true;
            key.refusal = { RegistryFaults::kRegSetValueExW, ERROR_ACCESS_DENIED, nKey % 16 == 0 ? -1 : 0, true, true };
        }
        else if (random.Pick(0, 1) == 1)
        {
            // Every other key meets one refused call; now and then every
            // write of "Debugger" is refused as well.
            const auto& kind = kRefusals[random.Pick(0, static_cast<int>(std::size(kRefusals)) - 1)];
            key.bRefuse = true;
            key.refusal = { kind.function, kind.nError, -1, random.Pick(0, 1) == 1,
                            kind.bRefuseDebugger || random.Pick(0, 3) == 0 };
        }
        key.unarmed = key.refusal;
        key.unarmed.nCall = 0;
        key.bCheck = random.Pick(0, 1) == 1;
        key.rng.seed(static_cast<unsigned>(random.Pick(0, 0x7FFFFFFF)));
    }
    const auto trace = [&](size_t nKey, const Refusal* pRefusal) {
        Fill(m_key, keys[nKey].values);
        const std::string refusal = pRefusal != NULL ? Describe(*pRefusal) : "";
        const std::string counted = pRefusal == &keys[nKey].unarmed ? ", its calls counted" : "";
        return "seed " + std::to_string(kSeed) + ", key " + std::to_string(nKey) +
               (refusal.empty() ? std::string() : ", " + refusal) + counted + ":\n" + Describe(Snapshot(m_key));
    };
    const auto chooser = [&](size_t nKey) {
        // Any listed row, or now and then none; the "Previous debugger" row,
        // which restores the previous choice, as often as all the others.
        // Each run draws from a copy of the key's generator: the runs that
        // count its calls choose as the one that meets its refusal.
        return [bPrevious = keys[nKey].bPrevious, rng = keys[nKey].rng](const std::vector<ListRow>& rows) mutable {
            const auto pick = [&](int nLow, int nHigh) { return std::uniform_int_distribution<int>(nLow, nHigh)(rng); };
            const int nPrevious = FindRow(rows, "Previous debugger");
            if (nPrevious >= 0 && (bPrevious || pick(0, 1) == 0))
                return nPrevious;
            if (bPrevious)
                return -1;
            return rows.empty() || pick(0, 5) == 0 ? -1 : pick(0, static_cast<int>(rows.size()) - 1);
        };
    };

    // The calls that each key makes, counted in one dialog. The dialog's
    // first listing makes the calls of its opening too, which a listing again
    // does not: the first key runs twice, listed again the second time, to
    // tell them apart.
    std::vector<size_t> toCount;
    for (size_t nKey = 0; nKey < keys.size(); ++nKey)
        if (keys[nKey].refusal.nCall < 0)
            toCount.push_back(nKey);
    CallCounts listedAgain;
    size_t nCounted = 0;
    RunSets([&](Planned& run) {
        if (nCounted > toCount.size() || toCount.empty() || HasFailure())
            return false;
        const size_t nKey = toCount[nCounted > 0 ? nCounted - 1 : 0];
        Key& key = keys[nKey];
        run = { trace(nKey, &key.unarmed), key.values, chooser(nKey), key.bCheck, &key.unarmed, NULL, NULL,
                nCounted == 1 ? &listedAgain : &key.counts, key.bPrevious };
        ++nCounted;
        return true;
    });
    if (HasFailure())
        return;
    for (size_t i = 1; i < toCount.size(); ++i)
    {
        int(&list)[RegistryFaults::kFunctionCount] = keys[toCount[i]].counts.list;
        for (int f = 0; f < RegistryFaults::kFunctionCount; ++f)
            list[f] += keys[toCount[0]].counts.list[f] - listedAgain.list[f];
    }
    // Each refused call one that the key makes: a function that makes none
    // in that phase gives way to another, in either.
    for (const size_t nKey : toCount)
    {
        Refusal& refusal = keys[nKey].refusal;
        for (int nDraw = 0; refusal.nCall < 0 && nDraw < 100; ++nDraw)
        {
            const int nCalls = (refusal.bDuringSet ? keys[nKey].counts.set : keys[nKey].counts.list)[refusal.function];
            if (nCalls > 0)
            {
                refusal.nCall = random.Pick(1, nCalls);
                break;
            }
            const auto& kind = kRefusals[random.Pick(0, static_cast<int>(std::size(kRefusals)) - 1)];
            refusal.function = kind.function;
            refusal.nError = kind.nError;
            refusal.bDuringSet = random.Pick(0, 1) == 1;
        }
        EXPECT_GT(refusal.nCall, 0) << "key " << nKey << " makes no call to refuse";
    }

    // What each key met: the refusal that it was meant to meet, and the
    // put-back that Windows' refusal of "Debugger" calls for.
    int nRun = 0;
    int nMetRefusal = 0;
    int nPutBack = 0;
    int nLost = 0;
    const auto met = [&](size_t nKey) {
        const Key& key = keys[nKey];
        const std::string what = "seed " + std::to_string(kSeed) + ", key " + std::to_string(nKey) + ", " +
                                 Describe(key.refusal) + ": ";
        if (key.bRefuse && key.refusal.nCall > 0)
        {
            EXPECT_TRUE(m_met.bInjected) << what << "the refused call never came";
        }
        if (key.bPutBack)
        {
            EXPECT_TRUE(m_met.bNameRefused) << what << "Debugger was never written";
            EXPECT_TRUE(m_met.bPutBack) << what << "Previous debugger was not put back";
        }
        ++nRun;
        nMetRefusal += m_met.bInjected || m_met.bNameRefused;
        nPutBack += m_met.bPutBack;
        nLost += m_met.nLost > 0;
    };
    // A key whose refusal comes during the first listing opens the dialog;
    // the keys between two such share one.
    for (size_t nKey = 0; nKey < keys.size() && !HasFailure();)
    {
        const Key& key = keys[nKey];
        if (key.bRefuse && key.refusal.nCall > 0 && !key.refusal.bDuringSet)
        {
            {
                // The trace fills the key.
                SCOPED_TRACE(trace(nKey, &key.refusal));
                RunSet(chooser(nKey), key.bCheck, &key.refusal, NULL, NULL, key.bPrevious);
            }
            met(nKey);
            ++nKey;
            continue;
        }
        bool bRan = false;
        RunSets([&](Planned& run) {
            if (bRan)
                met(nKey - 1);
            bRan = true;
            if (nKey >= keys.size() || HasFailure() ||
                (keys[nKey].bRefuse && keys[nKey].refusal.nCall > 0 && !keys[nKey].refusal.bDuringSet))
                return false;
            const Key& next = keys[nKey];
            run = { trace(nKey, next.bRefuse ? &next.refusal : NULL), next.values, chooser(nKey), next.bCheck,
                    next.bRefuse ? &next.refusal : NULL, NULL, NULL, NULL, next.bPrevious };
            ++nKey;
            return true;
        });
    }
    std::cout << "Random keys: " << nRun << " of " << kKeys << " run, " << nMetRefusal << " met a refusal, " << nPutBack
              << " a put-back of Previous debugger, " << nLost << " a lost command line\n";
    // Keys that reach none of these have tested none of the ways a command
    // line can be lost.
    if (nRun == kKeys)
    {
        EXPECT_GT(nMetRefusal, 0) << "no key met a refusal";
        EXPECT_GT(nPutBack, 0) << "no key put Previous debugger back";
        EXPECT_GT(nLost, 0) << "no key lost a command line";
    }
}
}
