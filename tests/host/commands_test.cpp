#include <gtest/gtest.h>
#include <string>
#include "tests/host/units.h"
#include "setup/commands.h"

namespace {

// A first argument in double quotes is read as the system reads an
// argument (backslashes before a quote, a quote escaped by a backslash, two
// quotes in a row), and a quote inside it that no blank follows is the
// argument's own, as Windows PowerShell 5.1 leaves it; the rest stays as
// it stands.
TEST(CommandTable, ReadsAQuotedFirstArgumentAsTheSystemDoes)
{
    const struct { std::u16string tail; std::u16string read; } cases[] = {
        {u"\"+/quiet\"", u"+/quiet"},
        {u"\"-\"", u"-"},
        {u"\"\"", u""},
        {u"\"=Hello world\"", u"=Hello world"},
        {u"\"+/D=C:\\Other dir\" /S", u"+/D=C:\\Other dir /S"},
        {u"\"+a\" \"b c\"", u"+a \"b c\""},  // only the first argument
        {u"\"+no closing quote", u"+no closing quote"},
        {u"+\"quoted rest\"", u"+\"quoted rest\""},  // not at the start: kept
        {u"124 128 132 \"C:\\A\\setup.exe\"", u"124 128 132 \"C:\\A\\setup.exe\""},
        {u"\"/S\"", u"/S"},  // still no command
        {u"", u""},
        // .NET and PowerShell 7.3 and later
        {u"\"+INSTALLDIR=\\\"C:\\My Apps\\Sample\\\"\"",
         u"+INSTALLDIR=\"C:\\My Apps\\Sample\""},
        // Windows PowerShell 5.1
        {u"\"+INSTALLDIR=\"C:\\My Apps\\Sample\"\"", u"+INSTALLDIR=\"C:\\My Apps\\Sample\""},
        {u"\"+a\"\"b\"", u"+a\"b"},                 // two quotes in a row
        {u"\"+C:\\dir\\\\\" /S", u"+C:\\dir\\ /S"},      // two backslashes, then the end
        {u"\"+a\\\\\\\"b\"", u"+a\\\"b"},          // three: one, and a quote
        {u"\"+a\\b\"", u"+a\\b"},                   // none before a quote: as they are
        {u"\"+x\"\ty", u"+x\ty"},                    // a tab ends it too
    };
    for (const auto& c : cases) {
        std::u16string tail = c.tail;
        ReadFirstArgument(&tail[0]);
        EXPECT_EQ(Utf8(c.read), Utf8(tail.c_str())) << Utf8(c.tail);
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
