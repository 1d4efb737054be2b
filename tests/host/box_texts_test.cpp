#include <gtest/gtest.h>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include "setup/system/box_text_rules.h"
#include "tests/host/units.h"

namespace {

// UTF-8 as UTF-16, as windres reads the tables.
std::u16string Utf16(const std::string& utf8)
{
    std::u16string text;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char lead = utf8[i];
        unsigned count = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = count == 1 ? lead : lead & (0xFF >> (count + 1));
        for (unsigned k = 1; k < count; ++k)
            c = c << 6 | (utf8[i + k] & 0x3F);
        i += count;
        if (c >= 0x10000) {
            text += (char16_t)(0xD800 + ((c - 0x10000) >> 10));
            text += (char16_t)(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            text += (char16_t)c;
        }
    }
    return text;
}

// Every table of the resource file: its language, and its texts by number.
std::map<unsigned short, std::map<unsigned, std::u16string>> ReadTables()
{
    std::string file = __FILE__;
    file = file.substr(0, file.rfind('/')) + "/../../resources/setup_texts.rc";
    std::ifstream in(file);
    EXPECT_TRUE(in.good()) << file;
    std::map<unsigned short, std::map<unsigned, std::u16string>> tables;
    std::regex language("^LANGUAGE 0x([0-9A-Fa-f]+), 0x([0-9A-Fa-f]+)");
    std::regex text("^ +([0-9]+) \"(.*)\"$");
    unsigned short current = 0;
    std::smatch found;
    for (std::string line; std::getline(in, line);) {
        if (std::regex_search(line, found, language))
            current = (unsigned short)(std::stoul(found[2], 0, 16) << 10
                                       | std::stoul(found[1], 0, 16));
        else if (std::regex_match(line, found, text))
            tables[current][std::stoul(found[1])] = Utf16(found[2]);
    }
    return tables;
}

// Fifteen languages and English; every table holds every text, none is
// empty, each fits its room, the English table is the program's own
// English, and the text that names a target names it once.
TEST(BoxTexts, EveryLanguageHasEveryTextWithinItsRoom)
{
    auto tables = ReadTables();
    EXPECT_EQ(16u, tables.size());
    for (const auto& [language, texts] : tables) {
        EXPECT_EQ(TEXT_COUNT, texts.size()) << std::hex << language;
        for (unsigned id = 1; id <= TEXT_COUNT; ++id) {
            auto text = texts.find(id);
            ASSERT_NE(texts.end(), text) << std::hex << language << " " << id;
            EXPECT_FALSE(text->second.empty()) << std::hex << language << " " << id;
            EXPECT_LT(text->second.size(), BOX_TEXT_CAPACITY) << Utf8(text->second);
            EXPECT_EQ(std::u16string::npos, text->second.find(u'"')) << Utf8(text->second);
        }
        const std::u16string& pattern = texts.at(TEXT_OPEN_FAILED);
        size_t mark = pattern.find(u"%1");
        EXPECT_NE(std::u16string::npos, mark) << Utf8(pattern);
        EXPECT_EQ(std::u16string::npos, pattern.find(u'%', mark + 1)) << Utf8(pattern);
    }
    for (unsigned id = 1; id <= TEXT_COUNT; ++id)
        EXPECT_EQ(std::u16string(EnglishText(id)), tables[ENGLISH_LANGUAGE][id]) << id;
    EXPECT_EQ(nullptr, EnglishText(0));
    EXPECT_EQ(nullptr, EnglishText(TEXT_COUNT + 1));
}

// Each user-interface language reads its own table or its nearest one;
// every other language reads English; every table chosen exists.
TEST(BoxTexts, EachLanguageReadsItsNearestTable)
{
    const struct { unsigned short ui, table; bool rightToLeft; } cases[] = {
        {0x0407, 0x0407, false},  // German (Germany)
        {0x0807, 0x0407, false},  // German (Switzerland)
        {0x040C, 0x040C, false},  // French (France)
        {0x0C0C, 0x040C, false},  // French (Canada)
        {0x0C0A, 0x040A, false},  // Spanish, modern sort
        {0x080A, 0x040A, false},  // Spanish (Mexico)
        {0x0410, 0x0410, false},  // Italian
        {0x0416, 0x0416, false},  // Portuguese (Brazil)
        {0x0816, 0x0416, false},  // Portuguese (Portugal)
        {0x0413, 0x0413, false},  // Dutch
        {0x0813, 0x0413, false},  // Dutch (Belgium)
        {0x0415, 0x0415, false},  // Polish
        {0x0419, 0x0419, false},  // Russian
        {0x041F, 0x041F, false},  // Turkish
        {0x0411, 0x0411, false},  // Japanese
        {0x0804, 0x0804, false},  // Chinese (Simplified, China)
        {0x1004, 0x0804, false},  // Chinese (Singapore)
        {0x0404, 0x0404, false},  // Chinese (Traditional, Taiwan)
        {0x0C04, 0x0404, false},  // Chinese (Hong Kong)
        {0x1404, 0x0404, false},  // Chinese (Macao)
        {0x0412, 0x0412, false},  // Korean
        {0x0401, 0x0401, true},   // Arabic (Saudi Arabia)
        {0x0C01, 0x0401, true},   // Arabic (Egypt)
        {0x040D, 0x040D, true},   // Hebrew
        {0x0409, 0x0409, false},  // English (United States)
        {0x0809, 0x0409, false},  // English (United Kingdom)
        {0x041D, 0x0409, false},  // Swedish: no translation
        {0x0429, 0x0409, false},  // Persian: none either, English left to right
        {0x0000, 0x0409, false},  // neutral
    };
    auto tables = ReadTables();
    for (const auto& c : cases) {
        unsigned short table = ChooseTextLanguage(c.ui);
        EXPECT_EQ(c.table, table) << std::hex << c.ui;
        EXPECT_EQ(1u, tables.count(table)) << std::hex << c.ui;
        EXPECT_EQ(c.rightToLeft, ReadsRightToLeft(table)) << std::hex << c.ui;
    }
}

TEST(BoxTexts, APatternTakesItsInsertAndCutsOnlyTheInsert)
{
    Unit text[64];
    ASSERT_TRUE(FillPattern(text, 64, u"Fehler bei ShellExecute(%1)", u"C:\\Пакет\\a.txt"));
    EXPECT_EQ(u"Fehler bei ShellExecute(C:\\Пакет\\a.txt)", std::u16string(text));
    ASSERT_TRUE(FillPattern(text, 64, u"ShellExecute(%1) の実行中", u""));
    EXPECT_EQ(u"ShellExecute() の実行中", std::u16string(text));
    // A long insert is cut, never the words around it, nor a letter in half.
    std::u16string pattern = u"x(%1) y";
    std::u16string insert = std::u16string(58, u'a') + u"\U0001F600";
    ASSERT_TRUE(FillPattern(text, 64, pattern.c_str(), insert.c_str()));
    EXPECT_EQ(u"x(" + std::u16string(58, u'a') + u") y", std::u16string(text));
    EXPECT_FALSE(FillPattern(text, 64, u"no mark", u"a"));
    EXPECT_FALSE(FillPattern(text, 4, u"long %1 pattern", u"a"));
}

// What the open command shows in English: the pattern filled, the target
// cut so that the closing parenthesis still fits.
TEST(BoxTexts, TheOpenFailureNamesItsTargetInEnglish)
{
    const unsigned CAPACITY = 1024;
    Unit text[CAPACITY + 16];
    ASSERT_TRUE(FillPattern(text, CAPACITY, EnglishText(TEXT_OPEN_FAILED), u"C:\\Пакет\\missing.txt"));
    EXPECT_EQ(u"Error running ShellExecute(C:\\Пакет\\missing.txt)", std::u16string(text));
    for (Unit& unit : text)
        unit = '#';
    std::u16string target(5000, u'x');
    ASSERT_TRUE(FillPattern(text, CAPACITY, EnglishText(TEXT_OPEN_FAILED), target.c_str()));
    std::u16string shown = text;
    EXPECT_EQ(CAPACITY - 1, shown.size());
    EXPECT_EQ(u')', shown.back());
    EXPECT_EQ(u'#', text[CAPACITY]);  // nothing written behind the buffer
}

}  // namespace
