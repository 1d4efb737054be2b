#include <gtest/gtest.h>
#include <string>
#include "tests/host/units.h"
#include "setup/commands.h"

namespace {

TEST(CommandTable, DropsTheQuotesAroundTheFirstArgument)
{
    const struct { std::u16string tail; std::u16string unquoted; } cases[] = {
        {u"\"+/quiet\"", u"+/quiet"},
        {u"\"-\"", u"-"},
        {u"\"\"", u""},
        {u"\"=Hello world\"", u"=Hello world"},
        {u"\"+/D=C:\\Other dir\" /S", u"+/D=C:\\Other dir /S"},
        {u"\"+a\" \"b c\"", u"+a \"b c\""},  // only the first pair
        {u"\"+no closing quote", u"+no closing quote"},
        {u"+\"quoted rest\"", u"+\"quoted rest\""},  // not at the start: kept
        {u"124 128 132 \"C:\\A\\setup.exe\"", u"124 128 132 \"C:\\A\\setup.exe\""},
        {u"\"/S\"", u"/S"},  // still no command
        {u"", u""},
    };
    for (const auto& c : cases) {
        std::u16string tail = c.tail;
        DropFirstQuotes(&tail[0]);
        EXPECT_EQ(Utf8(c.unquoted), Utf8(tail.c_str())) << Utf8(c.tail);
    }
}

TEST(CommandTable, ReadsTheFirstCharacter)
{
    const struct { std::u16string tail; SetupCommand command; std::u16string rest; } cases[] = {
        {u"", COMMAND_INSTALL, u""},
        {u"+", COMMAND_INSTALL, u""},
        {u"+abc def", COMMAND_INSTALL, u"abc def"},
        {u"-", COMMAND_UNINSTALL, u""},
        {u"-anything", COMMAND_UNINSTALL, u"anything"},
        {u"%readme.txt", COMMAND_OPEN, u"readme.txt"},
        {u"=50% done", COMMAND_MESSAGE, u"50% done"},
        {u"=", COMMAND_MESSAGE, u""},
        {u"124 \"C:\\A\\setup.exe\"", COMMAND_REMOVE, u"24 \"C:\\A\\setup.exe\""},
        {u"/?", COMMAND_REMOVE, u"?"},
        {u"x", COMMAND_REMOVE, u""},
        {u"Ä", COMMAND_REMOVE, u""},
        {u"\uFF0B", COMMAND_REMOVE, u""},  // a full-width plus is no command
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.command, ChooseSetupCommand(c.tail.c_str())) << Utf8(c.tail);
        EXPECT_EQ(Utf8(c.rest), Utf8(FindCommandRest(c.tail.c_str()))) << Utf8(c.tail);
    }
}

}  // namespace
