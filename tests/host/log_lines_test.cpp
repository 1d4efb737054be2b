#include <gtest/gtest.h>
#include <string>
#include "tests/host/units.h"
#include "setup/system/log_lines.h"

namespace {

const LogTime TIME = {2026, 12, 3, 7, 5, 9, 42};

TEST(LogLine, CarriesTheTimeTheProcessTheEventAndItsDetail)
{
    Unit line[LOG_LINE_CAPACITY];
    ComposeLogLine(line, LOG_LINE_CAPACITY, &TIME, 1234, u"deleted", u"C:\\Пакет\\a.txt");
    EXPECT_EQ(u"2026-12-03 07:05:09.042 [1234] deleted: C:\\Пакет\\a.txt\r\n",
              std::u16string(line));
    ComposeLogLine(line, LOG_LINE_CAPACITY, &TIME, 8, u"delete list deleted", nullptr);
    EXPECT_EQ(u"2026-12-03 07:05:09.042 [8] delete list deleted\r\n", std::u16string(line));
}

TEST(LogLine, CutsALongDetailAndKeepsTheLineEnd)
{
    Unit line[LOG_LINE_CAPACITY + 8];
    for (Unit& unit : line)
        unit = '#';
    std::u16string detail(3000, u'x');
    ComposeLogLine(line, LOG_LINE_CAPACITY, &TIME, 1, u"tail", detail.c_str());
    std::u16string text = line;
    EXPECT_EQ(LOG_LINE_CAPACITY - 1, text.size());
    EXPECT_EQ(u"\r\n", text.substr(text.size() - 2));
    EXPECT_EQ(u'#', line[LOG_LINE_CAPACITY]);

    // A cut between the halves of a pair drops the pair.
    std::u16string emoji;
    for (int i = 0; i < 600; ++i)
        emoji += u"\U0001F600";
    ComposeLogLine(line, LOG_LINE_CAPACITY, &TIME, 1, u"tail", emoji.c_str());
    text = line;
    std::u16string body = text.substr(0, text.size() - 2);
    EXPECT_FALSE(body.back() >= 0xD800 && body.back() <= 0xDBFF) << Utf8(body.substr(body.size() - 4));
    EXPECT_EQ(u"\r\n", text.substr(text.size() - 2));
}

}  // namespace
