#include <gtest/gtest.h>
#include <string>
#include "setup/commands.h"

namespace {

TEST(CommandTable, ReadsTheFirstCharacter)
{
    const struct { const char* tail; SetupCommand command; const char* rest; } cases[] = {
        {"", COMMAND_INSTALL, ""},
        {"+", COMMAND_INSTALL, ""},
        {"+abc def", COMMAND_INSTALL, "abc def"},
        {"-", COMMAND_UNINSTALL, ""},
        {"-anything", COMMAND_UNINSTALL, "anything"},
        {"%readme.txt", COMMAND_OPEN, "readme.txt"},
        {"=50% done", COMMAND_MESSAGE, "50% done"},
        {"=", COMMAND_MESSAGE, ""},
        {"124 \"C:\\A\\setup.exe\"", COMMAND_REMOVE, "24 \"C:\\A\\setup.exe\""},
        {"/?", COMMAND_REMOVE, "?"},
        {"x", COMMAND_REMOVE, ""},
        {"\xc4", COMMAND_REMOVE, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.command, ChooseSetupCommand(c.tail)) << c.tail;
        EXPECT_STREQ(c.rest, FindCommandRest(c.tail)) << c.tail;
    }
}

TEST(OpenFailureText, NamesTheTarget)
{
    char text[OPEN_FAILURE_CAPACITY];
    ComposeOpenFailureText(text, sizeof text, "C:\\missing.txt");
    EXPECT_STREQ("Error running ShellExecute(C:\\missing.txt)", text);
    ComposeOpenFailureText(text, sizeof text, "");
    EXPECT_STREQ("Error running ShellExecute()", text);
}

TEST(OpenFailureText, CutsALongTargetAndKeepsTheParenthesis)
{
    std::string target(5000, 'x');
    char text[OPEN_FAILURE_CAPACITY + 16];
    memset(text, '#', sizeof text);
    ComposeOpenFailureText(text, OPEN_FAILURE_CAPACITY, target.c_str());
    std::string shown = text;
    EXPECT_EQ(OPEN_FAILURE_CAPACITY - 1, shown.size());
    EXPECT_EQ(')', shown.back());
    EXPECT_EQ('#', text[OPEN_FAILURE_CAPACITY]);  // nothing written behind the buffer
}

}  // namespace
