#include <gtest/gtest.h>
#include <string>
#include "tests/host/units.h"
#include "common/tail.h"

namespace {

struct TailCase {
    const char* name;
    std::u16string line;
    std::u16string tail;
};

const TailCase TAIL_CASES[] = {
    {"name alone", u"setup.exe", u""},
    {"quoted path with blanks", u"\"C:\\Program Files\\Tool\\setup.exe\" +abc", u"+abc"},
    {"quote directly followed by text", u"\"C:\\x\\Kestrowind.exe\"=Hello", u"=Hello"},
    {"unclosed quote", u"\"C:\\x y\\setup.exe +abc", u""},
    {"blank, tab, blank", u"setup \t -", u"-"},
    {"hand-off line", u"C:\\Temp\\Del1A.tmp 124 \"C:\\Apps\\Tool\\setup.exe\"",
     u"124 \"C:\\Apps\\Tool\\setup.exe\""},
    {"quoted hand-off line", u"\"C:\\Temp dir\\Del1A.tmp\" 124 \"C:\\A\\setup.exe\"",
     u"124 \"C:\\A\\setup.exe\""},
    {"trailing blanks stay", u"setup =hi  ", u"=hi  "},
    {"only blanks behind the name", u"setup   ", u""},
    {"leading blank: empty name", u" setup.exe =x", u"setup.exe =x"},
    {"control characters are blanks", u"setup\x01\x1f=x", u"=x"},
    {"quotes inside the tail stay", u"setup %\"a b\"", u"%\"a b\""},
    {"empty line", u"", u""},
    {"only a quote", u"\"", u""},
    // Every unit above the blank is part of a name, in any language.
    {"letters inside a name", u"C:\\Ärger\\Пакет\\Kestrowind.exe Hallo", u"Hallo"},
    {"letters open the tail", u"Kestrowind Ärger 中文", u"Ärger 中文"},
    {"letter opens the name", u"été.exe x", u"x"},
    {"letter beyond U+FFFF in the name", u"C:\\\U0001F600\\setup.exe =x", u"=x"},
    {"no-break space is a letter", u"setup\u00a0=x y", u"y"},
};

class TailTable : public ::testing::TestWithParam<TailCase> {};

TEST_P(TailTable, FindsTheTextBehindTheProgramName)
{
    std::u16string line = GetParam().line;
    Unit* tail = FindCommandLineTail(&line[0]);
    EXPECT_EQ(Utf8(GetParam().tail), Utf8(tail));
    // The tail is a pointer into the line, not a copy.
    EXPECT_GE(tail, &line[0]);
    EXPECT_LE(tail, &line[0] + line.size());
}

INSTANTIATE_TEST_SUITE_P(Lines, TailTable, ::testing::ValuesIn(TAIL_CASES),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!isalnum((unsigned char)c)) c = '_';
                             return name;
                         });

TEST(ShowCommand, DefaultsUnlessTheStarterChoseOne)
{
    EXPECT_EQ(10, ChooseShowCommand(0, 7));
    EXPECT_EQ(7, ChooseShowCommand(0x1, 7));
    EXPECT_EQ(0, ChooseShowCommand(0x1 | 0x100, 0));
    EXPECT_EQ(10, ChooseShowCommand(0x100, 3));
    EXPECT_EQ(65535, ChooseShowCommand(0x1, 65535));
}

}  // namespace
