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

TEST(OpenFailureText, NamesTheTarget)
{
    Unit text[OPEN_FAILURE_CAPACITY];
    ComposeOpenFailureText(text, OPEN_FAILURE_CAPACITY, u"C:\\Пакет\\missing.txt");
    EXPECT_EQ(u"Error running ShellExecute(C:\\Пакет\\missing.txt)", std::u16string(text));
    ComposeOpenFailureText(text, OPEN_FAILURE_CAPACITY, u"");
    EXPECT_EQ(u"Error running ShellExecute()", std::u16string(text));
}

TEST(OpenFailureText, CutsALongTargetAndKeepsTheParenthesis)
{
    std::u16string target(5000, u'x');
    Unit text[OPEN_FAILURE_CAPACITY + 16];
    for (Unit& unit : text)
        unit = '#';
    ComposeOpenFailureText(text, OPEN_FAILURE_CAPACITY, target.c_str());
    std::u16string shown = text;
    EXPECT_EQ(OPEN_FAILURE_CAPACITY - 1, shown.size());
    EXPECT_EQ(u')', shown.back());
    EXPECT_EQ(u'#', text[OPEN_FAILURE_CAPACITY]);  // nothing written behind the buffer

    // A cut that would fall between the halves of a pair drops the pair.
    std::u16string prefix = u"Error running ShellExecute(";
    unsigned room = OPEN_FAILURE_CAPACITY - prefix.size() - 2;
    std::u16string emoji = std::u16string(room - 1, u'y');
    for (int i = 0; i < 10; ++i)
        emoji += u"\U0001F600";
    ComposeOpenFailureText(text, OPEN_FAILURE_CAPACITY, emoji.c_str());
    EXPECT_EQ(prefix + std::u16string(room - 1, u'y') + u")", std::u16string(text));
}


}  // namespace
