#include <gtest/gtest.h>
#include <string>
#include "setup/command_lines.h"

namespace {

TEST(EngineCommand, MatchesTheEngineContract)
{
    const struct { const char* tail; const char* command; } cases[] = {
        {"", "run.exe --install "},
        {"+", "run.exe --install "},
        {"+abc", "run.exe --install abc"},
        {"+/quiet \"C:\\a b\"", "run.exe --install /quiet \"C:\\a b\""},
        {"-", "run.exe --uninstall"},
        {"-abc", "run.exe --uninstall"},
    };
    for (const auto& c : cases) {
        char command[INSTALL_COMMAND_CAPACITY];
        ASSERT_TRUE(ComposeEngineCommand(command, sizeof command, c.tail)) << c.tail;
        EXPECT_STREQ(c.command, command);
    }
}

TEST(EngineCommand, TakesARestOfUpTo501Characters)
{
    char command[INSTALL_COMMAND_CAPACITY];
    std::string fits = "+" + std::string(501, 'r');
    ASSERT_TRUE(ComposeEngineCommand(command, sizeof command, fits.c_str()));
    EXPECT_EQ(519u, strlen(command));
    std::string tooLong = "+" + std::string(502, 'r');
    EXPECT_FALSE(ComposeEngineCommand(command, sizeof command, tooLong.c_str()));
    std::string longUninstall = "-" + std::string(30000, 'r');
    EXPECT_TRUE(ComposeEngineCommand(command, sizeof command, longUninstall.c_str()));
}

TEST(HandOffCommand, QuotesBothPathsAndCarriesTheHandle)
{
    char command[HANDOFF_COMMAND_CAPACITY];
    ASSERT_TRUE(ComposeHandOffCommand(command, sizeof command, "C:\\Temp dir\\Del1A.tmp", 124,
                                      "C:\\Apps\\Tool\\setup.exe"));
    EXPECT_STREQ("\"C:\\Temp dir\\Del1A.tmp\" 124 \"C:\\Apps\\Tool\\setup.exe\"", command);

    std::string longPath = "C:\\" + std::string(255, 'p');
    EXPECT_FALSE(ComposeHandOffCommand(command, sizeof command, longPath.c_str(), 124,
                                       longPath.c_str()));
}

TEST(HandOffTail, ReadsWhatTheHandOffWrote)
{
    char command[HANDOFF_COMMAND_CAPACITY];
    ASSERT_TRUE(ComposeHandOffCommand(command, sizeof command, "C:\\T\\Del1.tmp", 1234,
                                      "C:\\Apps\\Tool\\setup.exe"));
    // The copy's start-up skips its own quoted name and the blank.
    std::string tail = std::string(command).substr(strlen("\"C:\\T\\Del1.tmp\" "));
    HandOff handOff;
    ASSERT_TRUE(ReadHandOffTail(&tail[0], &handOff));
    EXPECT_EQ(1234, handOff.processHandle);
    EXPECT_STREQ("C:\\Apps\\Tool\\setup.exe", handOff.programPath);
}

TEST(HandOffTail, RefusesMalformedTails)
{
    const char* cases[] = {
        "12",                       // no blank after the number
        "/?",
        "7 C:\\A\\setup.exe",       // no quotes
        "7 \"C:\\A\\setup.exe",     // one quote
        "7 \"\"",                   // empty path
        "7 \"x\"",                  // no backslash
        "",
        "0 \"C:\\A\\setup.exe\"",          // no handle
        "4294967295 \"C:\\A\\setup.exe\"", // wraps to -1: this process itself
        "-2 \"C:\\A\\setup.exe\"",         // this thread
    };
    for (const char* c : cases) {
        std::string tail = c;
        HandOff handOff;
        EXPECT_FALSE(ReadHandOffTail(&tail[0], &handOff)) << c;
    }
    std::string tooLong = "7 \"C:\\" + std::string(260, 'p') + "\"";
    HandOff handOff;
    EXPECT_FALSE(ReadHandOffTail(&tooLong[0], &handOff));
}

TEST(HandOffTail, TakesTheNumberAsItComes)
{
    // Wraps to -350287150 in 32 bits: no handle. 2^32 + 1 wraps to 1.
    std::string tail = "12345678901234567890 \"C:\\A\\setup.exe\" tail";
    HandOff handOff;
    ASSERT_FALSE(ReadHandOffTail(&tail[0], &handOff));
    tail = "4294967297 \"C:\\A\\setup.exe\" tail";
    ASSERT_TRUE(ReadHandOffTail(&tail[0], &handOff));
    EXPECT_EQ(1, handOff.processHandle);
    EXPECT_STREQ("C:\\A\\setup.exe", handOff.programPath);
}

TEST(ParseDecimal, ReadsSignedNumbers)
{
    const struct { const char* text; int value; } cases[] = {
        {"  -12x", -12}, {"abc", 0}, {"+7", 7}, {"\r5", 0}, {"\n\t 42 9", 42},
        {"", 0}, {"-", 0}, {"2147483647", 2147483647}, {"2147483648", -2147483647 - 1},
        {"4294967297", 1}, {"--3", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, ParseDecimal(c.text)) << c.text;
}

}  // namespace
