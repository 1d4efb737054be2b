#include <gtest/gtest.h>
#include <string>
#include "tests/host/units.h"
#include "setup/system/log_lines.h"

namespace {

const LogTime TIME = {2026, 12, 3, 7, 5, 9, 42};

TEST(LogLine, CarriesTheTimeTheProcessTheEventAndItsDetail)
{
    Unit line[LOG_LINE_CAPACITY];
    ComposeLogLine(line, LOG_LINE_CAPACITY, &TIME, 1234, "deleted", u"C:\\Пакет\\a.txt");
    EXPECT_EQ(u"2026-12-03 07:05:09.042 [1234] deleted: C:\\Пакет\\a.txt\r\n",
              std::u16string(line));
    ComposeLogLine(line, LOG_LINE_CAPACITY, &TIME, 8, "delete list deleted", nullptr);
    EXPECT_EQ(u"2026-12-03 07:05:09.042 [8] delete list deleted\r\n", std::u16string(line));
}

TEST(LogLine, CutsALongDetailAndKeepsTheLineEnd)
{
    Unit line[LOG_LINE_CAPACITY + 8];
    for (Unit& unit : line)
        unit = '#';
    std::u16string detail(3000, u'x');
    ComposeLogLine(line, LOG_LINE_CAPACITY, &TIME, 1, "tail", detail.c_str());
    std::u16string text = line;
    EXPECT_EQ(LOG_LINE_CAPACITY - 1, text.size());
    EXPECT_EQ(u"\r\n", text.substr(text.size() - 2));
    EXPECT_EQ(u'#', line[LOG_LINE_CAPACITY]);

    // A cut between the halves of a pair drops the pair.
    std::u16string emoji;
    for (int i = 0; i < 600; ++i)
        emoji += u"\U0001F600";
    ComposeLogLine(line, LOG_LINE_CAPACITY, &TIME, 1, "tail", emoji.c_str());
    text = line;
    std::u16string body = text.substr(0, text.size() - 2);
    EXPECT_FALSE(body.back() >= 0xD800 && body.back() <= 0xDBFF) << Utf8(body.substr(body.size() - 4));
    EXPECT_EQ(u"\r\n", text.substr(text.size() - 2));
}

TEST(LogLine, SpellsOutControlCharactersSoEveryLineIsOneEvent)
{
    const struct { std::u16string detail; std::u16string written; } cases[] = {
        {u"C:\\a\rb", u"C:\\a\\x0db"},
        {u"a\nb\tc", u"a\\x0ab\\x09c"},
        {u"\x7f\x85", u"\\x7f\\x85"},
        {u"a\u0080b\u009b[2J\u009f", u"a\\x80b\\x9b[2J\\x9f"},
        {u"\x1b[31m", u"\\x1b[31m"},
        {u"\u2028\u2029", u"\\u2028\\u2029"},
        {u"Grüße \u00a0\U0001F600", u"Grüße \u00a0\U0001F600"},  // letters stay
    };
    for (const auto& c : cases) {
        Unit line[LOG_LINE_CAPACITY];
        ComposeLogLine(line, LOG_LINE_CAPACITY, &TIME, 1, "x", c.detail.c_str());
        EXPECT_EQ(u"2026-12-03 07:05:09.042 [1] x: " + c.written + u"\r\n", std::u16string(line))
            << Utf8(c.written);
    }
    // A spelling is never cut in half: a line one unit short drops it whole.
    Unit line[46];
    std::u16string detail = std::u16string(9, u'a') + u"\r";
    ComposeLogLine(line, 46, &TIME, 1, "x", detail.c_str());
    std::u16string text = line;
    EXPECT_EQ(u"\r\n", text.substr(text.size() - 2));
    EXPECT_EQ(std::u16string::npos, text.find(u"\\x0")) << Utf8(text);
}

TEST(LogFile, APrivilegedSetupWritesOnlyIntoAPlainFileWithOneNameThatOnlyTrustedAccountsChange)
{
    const struct {
        bool privileged, reparse;
        unsigned links;
        bool disk, writersTrusted, madeForIt;
        LogFileVerdict verdict;
    } cases[] = {
        {true, false, 1, true, true, true, LOG_FILE_USABLE},
        {true, true, 1, true, true, true, LOG_FILE_LINK},
        {true, false, 2, true, true, true, LOG_FILE_SECOND_NAME},
        {true, false, 1, false, true, true, LOG_FILE_NO_DISK_FILE},  // a pipe or a device
        {true, false, 1, true, false, true, LOG_FILE_FOREIGN},  // anyone may append to it
        {true, false, 1, true, true, false, LOG_FILE_NOT_A_LOG},  // win.ini
        {false, true, 2, false, false, false, LOG_FILE_USABLE},  // a plain user's own choice
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.verdict, JudgeLogFile(c.privileged, c.reparse, c.links, c.disk,
                                          c.writersTrusted, c.madeForIt))
            << c.privileged << c.reparse << c.links << c.disk << c.writersTrusted << c.madeForIt;
}

// A privileged setup appends only to a file that begins as its own log.
TEST(LogFile, BeginsAsLogOnlyWithALineOfSetups)
{
    const struct { std::string start; bool log; } cases[] = {
        {"2026-12-14 19:49:55.795 [388] program: C:\\setup.exe\r\n", true},
        {"2026-12-14 19:49:55.795 [", true},
        {"2026-12-14 19:49:55.795 ", false},  // too short to tell
        {"[boot loader]\r\n", false},
        {"; for 16-bit app support\r\n[fonts]\r\n", false},
        {"2026-12-14 19:49:55,795 [388] ", false},
        {"2026/12/14 19:49:55.795 [388] ", false},
        {"\xEF\xBB\xBF" "2026-12-14 19:49:55.795 [", false},  // setup writes no byte order mark
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.log, BeginsAsLog(c.start.data(), (unsigned)c.start.size())) << c.start;
}

TEST(LogFile, ItsNameLosesOnePairOfSurroundingQuotes)
{
    const struct { std::u16string name, left; bool any; } cases[] = {
        {u"\"C:\\q.log\"", u"C:\\q.log", true},
        {u"C:\\q.log", u"C:\\q.log", true},
        {u"\"\"C:\\q.log\"\"", u"\"C:\\q.log\"", true},  // one pair only
        {u"\"C:\\q.log", u"\"C:\\q.log", true},           // no pair
        {u"\"\"", u"", false},
        {u"\"", u"\"", true},
    };
    for (const auto& c : cases) {
        std::u16string name = c.name;
        EXPECT_EQ(c.any, DropLogQuotes(name.data())) << Utf8(c.name);
        EXPECT_EQ(c.left, std::u16string(name.c_str())) << Utf8(c.name);
    }
}

}  // namespace
