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

// How a code page holds a name. A name that it holds is shown as stored;
// for one that it lacks a character of, the bytes that the list shows, and
// where they are not UTF-8, the same text in UTF-8 as Set's message names it.
struct InCodePage
{
    Held held;
    const char* shown = nullptr;
    const char* told = nullptr;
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
        InCodePage in1252, in932, inUtf8;
    } cases[] = {
        { "A macron", L"\u0100lpha", L"macron.exe -p %ld -e %ld", L"Alpha", { kLookAlike, "?lpha" },
          { kLacked, "?lpha" }, { kHeld } },
        { "A diaeresis", L"\u00c4lpha", L"diaeresis.exe -p %ld -e %ld", L"Alpha", { kHeld }, { kLookAlike, "?lpha" },
          { kHeld } },
        { "Cyrillic", std::wstring(L"Cyr ") + kCyrillic, L"C:\\\u041e\u0442\u043b\u0430\u0434\u0447\u0438\u043a\\dbg.exe",
          nullptr, { kLacked, "Cyr ?" }, { kHeld }, { kHeld } },
        { "Hangul", L"Hangul \ud55c", L"hangul.exe -p %ld -e %ld", nullptr, { kLacked, "Hangul ?" },
          { kLacked, "Hangul ?" }, { kHeld } },
        { "a lone surrogate", L"Sur \xd800", L"surrogate.exe -p %ld", L"Sur \xfffd", { kLacked, "Sur ?" },
          { kLacked, "Sur ?" }, { kLookAlike, "Sur ?" } },
        { "U+FFFD", L"Sur \xfffd", L"replacement.exe -p %ld -e %ld", nullptr, { kLacked, "Sur ?" },
          { kLacked, "Sur ?" }, { kHeld } },
        { "Alpha", L"Alpha", L"alpha.exe -p %ld -e %ld", nullptr, { kHeld }, { kHeld }, { kHeld } },
        // Named as others show: "Cyr ?" as the Cyrillic one in 1252, "Sur ?"
        // as the lone surrogate everywhere.
        { "a question mark after Cyr", L"Cyr ?", L"cyr-question.exe -p %ld -e %ld", nullptr, { kHeld }, { kHeld },
          { kHeld } },
        { "a question mark after Sur", L"Sur ?", L"sur-question.exe -p %ld -e %ld", nullptr, { kHeld }, { kHeld },
          { kHeld } },
        // A surrogate pair, the name's last character: whole in UTF-8, a
        // question mark for each half elsewhere.
        { "a pair at the end", L"Tool \xd83d\xde00", L"tool.exe -p %ld -e %ld", nullptr, { kLacked, "Tool ??" },
          { kLacked, "Tool ??" }, { kHeld } },
        // "é あい" as each code page shows it, and told in UTF-8.
        { "an accent, kana and a lone surrogate", L"\u00e9 \u3042\u3044 \xd800", L"kana.exe -p %ld -e %ld", nullptr,
          { kLacked, "\xE9 ?? ?", "\xC3\xA9 ?? ?" },
          { kLacked, "? \x82\xA0\x82\xA2 ?", "? \xE3\x81\x82\xE3\x81\x84 ?" },
          { kLacked, "\xC3\xA9 \xE3\x81\x82\xE3\x81\x84 ?" } },
    };
    const auto here = [&](const auto& c) -> const InCodePage& {
        return acp == 932 ? c.in932 : acp == CP_UTF8 ? c.inUtf8 : c.in1252;
    };
    const auto shown = [&](const auto& c) {
        return here(c).shown != nullptr ? std::string(here(c).shown) : Ansi(c.name);
    };
    std::wstring active = L"winedbg --auto %ld %ld";
    m_key.SetWide(L"Auto", L"1");
    m_key.SetWide(L"Debugger", active);
    for (const auto& c : cases)
    {
        m_key.SetWide(c.name, c.line);
        // Else the case could not catch a name read by its look-alike.
        if (here(c).held == kLookAlike)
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
        if (here(c).held == kHeld)
            held.insert(shown(c));
    const bool bShownAsHeld = std::any_of(std::begin(cases), std::end(cases), [&](const auto& c) {
        return here(c).held != kHeld && held.count(shown(c)) > 0;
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
        rows[static_cast<size_t>(rowOf(c.name))] = { shown(c), here(c).held == kHeld ? Ansi(c.line) : marker };
    Run([&](HWND hDlg) {
        EXPECT_EQ(ListRows(List(hDlg)), rows);
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.label);
            const int nRow = rowOf(c.name);
            ASSERT_GE(nRow, 0);
            SelectRow(List(hDlg), nRow);
            std::map<std::wstring, RegValue> expected = m_key.StoredValueMap();
            if (here(c).held == kHeld)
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
                const char* pszTold = here(c).told != nullptr ? here(c).told : here(c).shown;
                EXPECT_EQ(PressSetTelling(hDlg), Messages{ Told(IDS_SET_NAME_UNREADABLE, pszTold) });
                EXPECT_EQ(m_key.StoredValueMap(), expected) << "more than \"Auto\" written";
            }
        }
    });
}

TEST_F(CodePageTest, NamesAreReadInTheCodePageOrToldAndAreCountedInItsBytes)
{
    // Wine enumerates names in order: "Alpha", the names that begin with
    // "B", "Cyr", then "Zed". A name of more than 259 bytes in the code page
    // ends the listing, one of 259 is listed. In 1252 the names are shown as
    // the code page shows them, with question marks, and no value can be
    // read by such a name. Nor by those with a zero character, first of the
    // "B" names, which are cut before the first character that does not fit
    // in 256 bytes, even where half of it would fit, or what follows it: a
    // double-byte character, a surrogate pair, a "\0".
    const UINT acp = ::GetACP();
    const size_t cbChar = acp == CP_UTF8 ? 3 : 2;
    const std::wstring name259 = L"B" + std::wstring(258 / cbChar, kHiragana) + std::wstring(258 % cbChar, L'b');
    const std::wstring name260 = name259 + L"b";
    const std::wstring cyrillic = std::wstring(L"Cyr ") + kCyrillic;
    const std::wstring pair = L"\xd83d\xde00";
    std::wstring pairs = std::wstring(L"Bbb") + L'\0';
    for (int i = 0; i < 130; ++i)
        pairs += i == 126 ? L"x" + pair : pair;
    const std::string kana932 = "\x82\xA0";
    const std::string kanaUtf8 = "\xE3\x81\x82";
    const std::string cyrillic932 = "\x84\x44";
    const std::string cyrillicUtf8 = "\xD0\x94";
    const struct
    {
        const char* what;
        std::wstring name;
        std::string in1252, in932, inUtf8;
        // In UTF-8, as Set's message names it in 932; in the others it names
        // it as shown.
        std::string told932;
    } hidden[] = {
        { "double-byte characters", std::wstring(L"B") + L'\0' + std::wstring(127, kHiragana) + L"b" +
                                        std::wstring(172, kHiragana),
          "B\\0" + std::string(127, '?') + "b" + std::string(125, '?') + "...",
          "B\\0" + Repeated(kana932, 126) + "...", "B\\0" + Repeated(kanaUtf8, 84) + "...",
          "B\\0" + Repeated(kanaUtf8, 126) + "..." },
        { "a \\0 where one byte is left", L"Baa" + std::wstring(126, kCyrillic[0]) + L'\0' + L"yyyy",
          "Baa" + std::string(126, '?') + "\\0yyyy", "Baa" + Repeated(cyrillic932, 126) + "...",
          "Baa" + Repeated(cyrillicUtf8, 126) + "...", "Baa" + Repeated(cyrillicUtf8, 126) + "..." },
        { "surrogate pairs", pairs, "Bbb\\0" + Repeated("??", 125) + "...", "Bbb\\0" + Repeated("??", 125) + "...",
          "Bbb\\0" + Repeated("\xF0\x9F\x98\x80", 62) + "...", "Bbb\\0" + Repeated("??", 125) + "..." },
    };
    const std::wstring line = L"C:\\dbg\\tool.exe -p %ld -e %ld";
    // "Auto" as the box shows it, so that Set on a row it cannot set leaves
    // the key as it is.
    m_key.Set("Auto", Sz("1"));
    m_key.Set("Alpha", Sz("alpha.exe -p %ld -e %ld"));
    for (const auto& h : hidden)
        m_key.SetNative(h.name, WideSz(line));
    m_key.SetWide(name259, line);
    m_key.SetWide(name260, line);
    m_key.SetWide(cyrillic, line);
    m_key.Set("Zed", Sz("zed.exe -p %ld -e %ld"));
    ASSERT_EQ(Ansi(name259).size(), acp == 1252 ? name259.size() : 259u);
    const std::string marker = UnreadableMarker();
    const auto shown = [&](const auto& h) { return acp == 932 ? h.in932 : acp == CP_UTF8 ? h.inUtf8 : h.in1252; };
    std::vector<ListRow> rows = { { "Alpha", "alpha.exe -p %ld -e %ld" } };
    for (const auto& h : hidden)
        rows.push_back({ shown(h), marker });
    Messages toldAtStart;
    if (acp == 1252)
    {
        rows.push_back({ "B" + std::string(129, '?'), marker });
        rows.push_back({ "B" + std::string(129, '?') + "b", marker });
        rows.push_back({ "Cyr ?", marker });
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
            const std::map<std::wstring, RegValue> before = m_key.StoredValueMap();
            for (const auto& h : hidden)
            {
                SCOPED_TRACE(h.what);
                SelectByName(hDlg, shown(h));
                const std::string named = acp == 932 ? h.told932 : shown(h);
                EXPECT_EQ(PressSetTelling(hDlg), Messages{ Told(IDS_SET_NAME_WITH_ZERO, named) });
                EXPECT_EQ(m_key.StoredValueMap(), before);
            }
            if (acp == 1252)
            {
                SelectByName(hDlg, "Cyr ?");
                EXPECT_EQ(PressSetTelling(hDlg), Messages{ Told(IDS_SET_NAME_UNREADABLE, "Cyr ?") });
                EXPECT_EQ(m_key.Get("Debugger"), std::nullopt);
            }
            else
            {
                SelectByName(hDlg, Ansi(name259));
                // Read again after Set, the listing stops again.
                EXPECT_EQ(PressSetTelling(hDlg), toldAtStart);
                EXPECT_EQ(m_key.GetWide(L"Debugger"), line);
            }
        },
        &told);
    EXPECT_EQ(told, toldAtStart);
}
}
