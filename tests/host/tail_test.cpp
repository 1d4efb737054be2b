#include <gtest/gtest.h>
#include <string>
#include "common/tail.h"

namespace {

struct TailCase {
    const char* name;
    std::string line;
    std::string tail;
};

const TailCase TAIL_CASES[] = {
    {"name alone", "setup.exe", ""},
    {"quoted path with blanks", "\"C:\\Program Files\\Tool\\setup.exe\" +abc", "+abc"},
    {"quote directly followed by text", "\"C:\\x\\Kestrowind.exe\"=Hello", "=Hello"},
    {"unclosed quote", "\"C:\\x y\\setup.exe +abc", ""},
    {"blank, tab, blank", "setup \t -", "-"},
    {"hand-off line", "C:\\Temp\\Del1A.tmp 124 \"C:\\Apps\\Tool\\setup.exe\"",
     "124 \"C:\\Apps\\Tool\\setup.exe\""},
    {"quoted hand-off line", "\"C:\\Temp dir\\Del1A.tmp\" 124 \"C:\\A\\setup.exe\"",
     "124 \"C:\\A\\setup.exe\""},
    {"trailing blanks stay", "setup =hi  ", "=hi  "},
    {"only blanks behind the name", "setup   ", ""},
    {"leading blank: empty name", " setup.exe =x", "setup.exe =x"},
    {"control characters are blanks", "setup\x01\x1f=x", "=x"},
    {"quotes inside the tail stay", "setup %\"a b\"", "%\"a b\""},
    {"empty line", "", ""},
    {"only a quote", "\"", ""},
    // Bytes from 0x80 up are letters of the ANSI code page.
    {"high byte inside a name", "C:\\\xc4rger\\Kestrowind.exe Hallo", "Hallo"},
    {"high byte opens the tail", "Kestrowind \xc4rger", "\xc4rger"},
    {"high byte opens the name", "\xe9t\xe9.exe x", "x"},
};

class TailTable : public ::testing::TestWithParam<TailCase> {};

TEST_P(TailTable, FindsTheTextBehindTheProgramName)
{
    std::string line = GetParam().line;
    char* tail = FindCommandLineTail(&line[0]);
    EXPECT_EQ(GetParam().tail, std::string(tail));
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
