// The listing and "&Set" in the ANSI code page that the run asks for
// (VANTREL_ACP: 1252, a single byte a character; 932, Japanese, one or two;
// 65001, UTF-8, one to four): names and command lines that the code page
// lacks, and the 259 bytes that a name or a command line may have in it.
#include "res/resource.h"
#include "support/AeDebugDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <set>

namespace
{
UINT AskedCodePage()
{
    const char* pszAsked = std::getenv("VANTREL_ACP");
    return pszAsked != NULL ? static_cast<UINT>(std::strtoul(pszAsked, NULL, 10)) : 0;
}

// The code page's bytes for text that it holds, as the registry's ANSI
// functions give them.
std::string Ansi(const std::wstring& text)
{
    std::string ansi(text.size() * 4 + 1, '\0');
    ansi.resize(static_cast<size_t>(::WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()),
                                                          &ansi[0], static_cast<int>(ansi.size()), NULL, NULL)));
    return ansi;
}

// Three characters, and what each code page makes of them: "あ" takes two
// bytes in 932 and three in UTF-8, "Д" two in both; 1252 has neither.
const wchar_t kHiragana = L'\u3042';
const wchar_t kCyrillic[] = L"\u0414";

class CodePageTest : public AeDebugDialogTest
{
protected:
    void SetUp() override { ASSERT_EQ(::GetACP(), AskedCodePage()) << "the run asked for another code page"; }
};

TEST_F(CodePageTest, CommandLinesAreWholeInTheCodePageOrMarkedAndNeverWritten)
{
    const UINT acp = ::GetACP();
    const struct
    {
        const char* name;
        std::wstring line;
        bool bWhole1252, bWhole932, bWholeUtf8;
    } cases[] = {
        { "a Cyrillic path", L"C:\\\u041e\u0442\u043b\u0430\u0434\u0447\u0438\u043a\\dbg.exe -p %ld", false, true, true },
        // 129 times two bytes and one: 259 bytes in 932, 388 in UTF-8.
        { "b 259 bytes in 932", std::wstring(129, kHiragana) + L"x", false, true, false },
        { "c 260 bytes in 932", std::wstring(130, kHiragana), false, false, false },
        // 86 times three bytes and one: 259 bytes in UTF-8, 173 in 932.
        { "d 259 bytes in UTF-8", std::wstring(86, kHiragana) + L"x", false, true, true },
        { "e 261 bytes in UTF-8", std::wstring(87, kHiragana), false, true, false },
        // Half of a surrogate pair: no code page has a character for it.
        { "f a lone surrogate", L"C:\\dbg\\\xD800.exe", false, false, false },
    };
    std::wstring active = L"winedbg --auto %ld %ld";
    m_key.SetWide(L"Debugger", active);
    for (const auto& c : cases)
        m_key.SetWide(std::wstring(c.name, c.name + std::strlen(c.name)), c.line);
    const std::string marker = UnreadableMarker();
    Run([&](HWND hDlg) {
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            const bool bWhole = acp == 932 ? c.bWhole932 : acp == CP_UTF8 ? c.bWholeUtf8 : c.bWhole1252;
            EXPECT_EQ(CommandLineOf(hDlg, c.name), bWhole ? Ansi(c.line) : marker);
            SelectByName(hDlg, c.name);
            if (bWhole)
            {
                PressSet(hDlg);
                EXPECT_EQ(m_key.GetStored(L"Debugger"), WideSz(c.line)) << "written as another command line";
                // Each Set saves the line of the one before, double-byte ones
                // in 932 and UTF-8.
                EXPECT_EQ(m_key.GetStored(L"Previous debugger"), WideSz(active)) << "the replaced line not kept whole";
                active = c.line;
            }
            else
            {
                const std::optional<RegValue> debugger = m_key.GetStored(L"Debugger");
                const std::optional<RegValue> previous = m_key.GetStored(L"Previous debugger");
                EXPECT_EQ(PressSetTelling(hDlg), Messages{ Told(IDS_SET_ROW_UNREADABLE, c.name) });
                EXPECT_EQ(m_key.GetStored(L"Debugger"), debugger);
                EXPECT_EQ(m_key.GetStored(L"Previous debugger"), previous);
            }
        }
    });
}

// How a code page holds a value's name.
enum Held
{
    kHeld,      // every character: an ordinary name
    kLacked,    // not every character: shown with a stand-in
    kLookAlike, // not every character, and shown as another value's name
};

TEST_F(CodePageTest, NamesTheCodePageLacksAreToldAndNeverStandForTheValuesTheyLookLike)
{
    // Windows' best fit makes "Ālpha" (U+0100) "Alpha" in 1252, "Älpha"
    // (U+00C4) "Alpha" in 932, and UTF-8 shows a lone surrogate as U+FFFD:
    // a name read by such a shown form would be the value it looks like. A
    // row of a name that the code page lacks shows as the code page shows
    // it, with the marker, and Set writes "Auto" only; Set on any other row
    // writes that row's own line.
    const UINT acp = ::GetACP();
    const struct
    {
        const char* label;
        std::wstring name;
        std::wstring line;
        const wchar_t* looksLike;
        Held in1252, in932, inUtf8;
    } cases[] = {
        { "A macron", L"\u0100lpha", L"macron.exe -p %ld -e %ld", L"Alpha", kLookAlike, kLacked, kHeld },
        { "A diaeresis", L"\u00c4lpha", L"diaeresis.exe -p %ld -e %ld", L"Alpha", kHeld, kLookAlike, kHeld },
        { "Cyrillic", std::wstring(L"Cyr ") + kCyrillic, L"C:\\\u041e\u0442\u043b\u0430\u0434\u0447\u0438\u043a\\dbg.exe",
          nullptr, kLacked, kHeld, kHeld },
        { "Hangul", L"Hangul \ud55c", L"hangul.exe -p %ld -e %ld", nullptr, kLacked, kLacked, kHeld },
        { "a lone surrogate", L"Sur \xd800", L"surrogate.exe -p %ld", L"Sur \xfffd", kLacked, kLacked, kLookAlike },
        { "U+FFFD", L"Sur \xfffd", L"replacement.exe -p %ld -e %ld", nullptr, kLacked, kLacked, kHeld },
        { "Alpha", L"Alpha", L"alpha.exe -p %ld -e %ld", nullptr, kHeld, kHeld, kHeld },
        // Named as others show: "Cyr ?" as the Cyrillic one in 1252, "Sur ?"
        // as the lone surrogate everywhere.
        { "a question mark after Cyr", L"Cyr ?", L"cyr-question.exe -p %ld -e %ld", nullptr, kHeld, kHeld, kHeld },
        { "a question mark after Sur", L"Sur ?", L"sur-question.exe -p %ld -e %ld", nullptr, kHeld, kHeld, kHeld },
        // A surrogate pair, the name's last character: whole in UTF-8.
        { "a pair at the end", L"Tool \xd83d\xde00", L"tool.exe -p %ld -e %ld", nullptr, kLacked, kLacked, kHeld },
    };
    const auto heldHere = [&](const auto& c) { return acp == 932 ? c.in932 : acp == CP_UTF8 ? c.inUtf8 : c.in1252; };
    std::wstring active = L"winedbg --auto %ld %ld";
    m_key.SetWide(L"Auto", L"1");
    m_key.SetWide(L"Debugger", active);
    for (const auto& c : cases)
    {
        m_key.SetWide(c.name, c.line);
        // Else the case could not catch a name read by its look-alike.
        if (heldHere(c) == kLookAlike)
        {
            ASSERT_EQ(Ansi(c.name), Ansi(c.looksLike)) << c.label << " looks like no other name here";
        }
    }

    // A name that the code page lacks may show as the name of a value that
    // can be read, and two that it lacks may look alike: each is a row of its
    // own, with the marker. Without such a name here, the case could not
    // catch a name read by the form it shows.
    std::set<std::string> held = { "Auto", "Debugger" };
    for (const auto& c : cases)
        if (heldHere(c) == kHeld)
            held.insert(ShownName(c.name));
    const bool bShownAsHeld = std::any_of(std::begin(cases), std::end(cases), [&](const auto& c) {
        return heldHere(c) != kHeld && held.count(ShownName(c.name)) > 0;
    });
    ASSERT_TRUE(bShownAsHeld) << "no name that the code page lacks shows as the name of a value here";

    // The row of a name: its place in the registry's order, "Auto" left
    // out; "Previous debugger" comes with the first Set.
    const auto rowOf = [&](const std::wstring& name) {
        std::vector<std::wstring> names = m_key.WideNames();
        names.erase(std::remove(names.begin(), names.end(), L"Auto"), names.end());
        const auto it = std::find(names.begin(), names.end(), name);
        return it != names.end() ? static_cast<int>(it - names.begin()) : -1;
    };
    const std::string marker = UnreadableMarker();
    std::vector<ListRow> rows(m_key.WideNames().size() - 1);
    rows[static_cast<size_t>(rowOf(L"Debugger"))] = { "Debugger", Ansi(active) };
    for (const auto& c : cases)
        rows[static_cast<size_t>(rowOf(c.name))] = { ShownName(c.name), heldHere(c) == kHeld ? Ansi(c.line) : marker };
    Run([&](HWND hDlg) {
        EXPECT_EQ(ListRows(List(hDlg)), rows);
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.label);
            const int nRow = rowOf(c.name);
            ASSERT_GE(nRow, 0);
            SelectRow(List(hDlg), nRow);
            std::map<std::wstring, RegValue> expected = m_key.StoredValueMap();
            if (heldHere(c) == kHeld)
            {
                PressSet(hDlg);
                expected[L"Debugger"] = WideSz(c.line);
                expected[L"Previous debugger"] = WideSz(active);
                active = c.line;
                EXPECT_EQ(m_key.StoredValueMap(), expected)
                    << "Set writes the row's own line and keeps the one it replaced, nothing else";
            }
            else
            {
                // The box changed, so that Set has "Auto" to write.
                SetChecked(hDlg, !IsChecked(hDlg));
                expected[L"Auto"] = WideSz(IsChecked(hDlg) ? L"0" : L"1");
                EXPECT_EQ(PressSetTelling(hDlg), Messages{ Told(IDS_SET_NAME_UNREADABLE, ShownName(c.name)) });
                EXPECT_EQ(m_key.StoredValueMap(), expected) << "more than \"Auto\" written";
            }
        }
    });
}

TEST_F(CodePageTest, NamesAreReadInTheCodePageOrToldAndAreCountedInItsBytes)
{
    // Wine enumerates names in order: "Alpha", the names that begin with
    // "B", shorter first, then "Zed". A name of more than 259 bytes in the
    // code page ends the listing, one of 259 is listed. In 1252 the names are
    // shown as the code page shows them, with question marks, and no value
    // can be read by such a name. Nor by those with a zero character, first
    // of the "B" names, which are cut to fit, never in the middle of a
    // character: a double-byte one, or a surrogate pair.
    const UINT acp = ::GetACP();
    const size_t cbChar = acp == CP_UTF8 ? 3 : 2;
    const std::wstring name259 = L"B" + std::wstring(258 / cbChar, kHiragana) + std::wstring(258 % cbChar, L'b');
    const std::wstring name260 = name259 + L"b";
    const std::wstring cyrillic = std::wstring(L"Cyr ") + kCyrillic;
    const std::wstring hidden = std::wstring(L"B") + L'\0' + std::wstring(300, kHiragana);
    std::wstring pairs = std::wstring(L"Bbb") + L'\0';
    for (int i = 0; i < 130; ++i)
        pairs += L"\xd83d\xde00";
    const std::wstring line = L"C:\\dbg\\tool.exe -p %ld -e %ld";
    m_key.Set("Alpha", Sz("alpha.exe -p %ld -e %ld"));
    m_key.SetNative(hidden, WideSz(line));
    m_key.SetNative(pairs, WideSz(line));
    m_key.SetWide(name259, line);
    m_key.SetWide(name260, line);
    m_key.SetWide(cyrillic, line);
    m_key.Set("Zed", Sz("zed.exe -p %ld -e %ld"));
    ASSERT_EQ(Ansi(name259).size(), acp == 1252 ? name259.size() : 259u);
    const std::string marker = UnreadableMarker();
    std::vector<ListRow> rows = { { "Alpha", "alpha.exe -p %ld -e %ld" },
                                  { ShownName(hidden), marker },
                                  { ShownName(pairs), marker } };
    // Cut where half a character would still fit.
    ASSERT_EQ(ShownName(hidden).size(), acp == 1252 ? 259u : 258u);
    ASSERT_EQ(ShownName(pairs).size(), acp == CP_UTF8 ? 256u : 258u);
    Messages toldAtStart;
    if (acp == 1252)
    {
        for (const std::wstring& name : { name259, name260, cyrillic })
            rows.push_back({ ShownName(name), marker });
        rows.push_back({ "Zed", "zed.exe -p %ld -e %ld" });
    }
    else
    {
        rows.push_back({ Ansi(name259), Ansi(line) });
        toldAtStart = { Told(IDS_LIST_NAME_TOO_LONG) };
    }
    Messages told;
    Run(
        [&](HWND hDlg) {
            EXPECT_EQ(ListRows(List(hDlg)), rows);
            SelectByName(hDlg, ShownName(acp == 1252 ? cyrillic : name259));
            if (acp == 1252)
            {
                EXPECT_EQ(PressSetTelling(hDlg), Messages{ Told(IDS_SET_NAME_UNREADABLE, ShownName(cyrillic)) });
                EXPECT_EQ(m_key.Get("Debugger"), std::nullopt);
            }
            else
            {
                // Read again after Set, the listing stops again.
                EXPECT_EQ(PressSetTelling(hDlg), toldAtStart);
                EXPECT_EQ(m_key.GetWide(L"Debugger"), line);
            }
        },
        &told);
    EXPECT_EQ(told, toldAtStart);
}
}
