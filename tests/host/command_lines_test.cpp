#include <gtest/gtest.h>
#include <string>
#include "tests/host/units.h"
#include "common/tail.h"
#include "setup/command_lines.h"
#include "setup/removal/handoff_lines.h"

namespace {

TEST(EngineCommand, MatchesTheEngineContract)
{
    const struct { std::u16string tail; std::u16string command; } cases[] = {
        {u"", u"run.exe --install "},
        {u"+", u"run.exe --install "},
        {u"+abc", u"run.exe --install abc"},
        {u"+/quiet \"C:\\a b\"", u"run.exe --install /quiet \"C:\\a b\""},
        {u"+/dir=\"C:\\Пакет\\中文\\\U0001F600\"", u"run.exe --install /dir=\"C:\\Пакет\\中文\\\U0001F600\""},
        {u"-", u"run.exe --uninstall"},
        {u"-abc", u"run.exe --uninstall"},
    };
    for (const auto& c : cases) {
        Unit command[INSTALL_COMMAND_CAPACITY];
        ASSERT_TRUE(ComposeEngineCommand(command, INSTALL_COMMAND_CAPACITY, c.tail.c_str()))
            << Utf8(c.tail);
        EXPECT_EQ(Utf8(c.command), Utf8(command));
    }
}

TEST(EngineCommand, HandsTheShellItsArgumentsWhenElevated)
{
    const struct { std::u16string tail; std::u16string parameters; } cases[] = {
        {u"", u"--install "},
        {u"+/quiet \"C:\\Пакет\"", u"--install /quiet \"C:\\Пакет\""},
        {u"-abc", u"--uninstall"},
    };
    for (const auto& c : cases) {
        Unit command[INSTALL_COMMAND_CAPACITY];
        ASSERT_TRUE(ComposeEngineCommand(command, INSTALL_COMMAND_CAPACITY, c.tail.c_str()));
        EXPECT_EQ(Utf8(c.parameters), Utf8(FindEngineParameters(command)));
    }
}

TEST(EngineCommand, TakesARestOfUpTo501Units)
{
    Unit command[INSTALL_COMMAND_CAPACITY];
    std::u16string fits = u"+" + std::u16string(501, u'я');
    ASSERT_TRUE(ComposeEngineCommand(command, INSTALL_COMMAND_CAPACITY, fits.c_str()));
    EXPECT_EQ(519u, std::u16string(command).size());
    std::u16string tooLong = u"+" + std::u16string(502, u'r');
    EXPECT_FALSE(ComposeEngineCommand(command, INSTALL_COMMAND_CAPACITY, tooLong.c_str()));
    std::u16string longUninstall = u"-" + std::u16string(30000, u'r');
    EXPECT_TRUE(ComposeEngineCommand(command, INSTALL_COMMAND_CAPACITY, longUninstall.c_str()));
}

// The identity of setup's file as setup read it: serial 0x1234567890abcdef,
// ID 01 .. 10.
FileId SetupId()
{
    FileId id = {};
    id.volume = 0x1234567890abcdefULL;
    for (unsigned i = 0; i < 16; ++i)
        id.index[i] = (unsigned char)(i + 1);
    return id;
}

const std::u16string SETUP_ID_TEXT = u"efcdab9078563412" u"0102030405060708090a0b0c0d0e0f10";

TEST(HandOffCommand, QuotesBothPathsAndCarriesTheHandles)
{
    Unit command[HANDOFF_COMMAND_CAPACITY];
    Unit program[] = u"C:\\Apps\\Tool\\setup.exe";
    HandOff handOff = {124, 128, 132, 136, 0, SetupId(), program};
    ASSERT_TRUE(ComposeHandOffCommand(command, HANDOFF_COMMAND_CAPACITY, u"C:\\Temp dir\\Del1A.tmp",
                                      &handOff));
    // The identity: the serial's bytes, lowest first, then the ID's.
    EXPECT_EQ(u"\"C:\\Temp dir\\Del1A.tmp\" 124 128 132 136 0 " + SETUP_ID_TEXT
                  + u" \"C:\\Apps\\Tool\\setup.exe\"",
              std::u16string(command));

    std::u16string longPath = u"C:\\" + std::u16string(255, u'p');
    handOff.programPath = &longPath[0];
    EXPECT_FALSE(ComposeHandOffCommand(command, HANDOFF_COMMAND_CAPACITY, longPath.c_str(),
                                       &handOff));
}

TEST(HandOffTail, ReadsWhatTheHandOffWrote)
{
    const std::u16string folders[] = {u"C:\\Apps\\Tool", u"C:\\Пакет\\中文\\\U0001F600 x"};
    for (const std::u16string& folder : folders) {
        std::u16string program = folder + u"\\setup.exe";
        Unit command[HANDOFF_COMMAND_CAPACITY];
        HandOff written = {1234, 7, 2147483647, 12, 16, SetupId(), &program[0]};
        ASSERT_TRUE(ComposeHandOffCommand(command, HANDOFF_COMMAND_CAPACITY,
                                          u"C:\\Темп ü\\Del1.tmp", &written));
        // The copy's start-up skips its own quoted name and the blank.
        HandOff handOff;
        ASSERT_TRUE(ReadHandOffTail(FindCommandLineTail(command), &handOff));
        EXPECT_EQ(1234, handOff.processHandle);
        EXPECT_EQ(7, handOff.armedHandle);
        EXPECT_EQ(2147483647, handOff.fileHandle);
        EXPECT_EQ(12, handOff.engineHandle);
        EXPECT_EQ(16, handOff.lockHandle);
        FileId id = SetupId();
        EXPECT_TRUE(IsSameFileId(&id, &handOff.program));
        EXPECT_EQ(Utf8(program), Utf8(handOff.programPath));
    }
}

TEST(HandOffTail, RefusesMalformedTails)
{
    const std::u16string ID = SETUP_ID_TEXT;
    const std::u16string cases[] = {
        u"12",                       // no blank after the number
        u"/?",
        u"7 \"C:\\A\\setup.exe\"",           // one handle only
        u"7 8 9 10 " + ID + u" \"C:\\A\\setup.exe\"",  // four handles
        u"7 8 9 10 11 \"C:\\A\\setup.exe\"",         // no identity
        u"7 8 9 10 11 " + ID.substr(1) + u" \"C:\\A\\setup.exe\"",  // 47 digits
        u"7 8 9 10 11 " + ID + u"0 \"C:\\A\\setup.exe\"",           // 49 digits
        u"7 8 9 10 11 " + ID.substr(0, 47) + u"g \"C:\\A\\setup.exe\"",
        u"7 8 9 10 11 " + ID.substr(0, 47) + u"F \"C:\\A\\setup.exe\"",  // not as written
        u"7 8 9 10 11 " + ID + u" C:\\A\\setup.exe",       // no quotes
        u"7 8 9 10 11 " + ID + u" \"C:\\A\\setup.exe",     // one quote
        u"7 8 9 10 11 " + ID + u"  \"C:\\A\\setup.exe\"",  // two blanks
        u"7 8 9 10 11 " + ID + u" \"\"",                // empty path
        u"7 8 9 10 11 " + ID + u" \"x\"",               // no backslash
        u"",
        u"0 8 9 10 11 " + ID + u" \"C:\\A\\setup.exe\"",          // no handle
        u"7 0 9 10 11 " + ID + u" \"C:\\A\\setup.exe\"",
        u"7 8 0 10 11 " + ID + u" \"C:\\A\\setup.exe\"",
        u"7 8 9 0 11 " + ID + u" \"C:\\A\\setup.exe\"",           // no engine
        u"4294967295 8 9 10 11 " + ID + u" \"C:\\A\\setup.exe\"", // wraps to -1: this process itself
        u"7 -2 9 10 11 " + ID + u" \"C:\\A\\setup.exe\"",         // this thread
        u"7 8 9 10 -1 " + ID + u" \"C:\\A\\setup.exe\"",
        u"７ 8 9 10 11 " + ID + u" \"C:\\A\\setup.exe\"",          // a full-width digit is no digit
        u"7 7 9 10 11 " + ID + u" \"C:\\A\\setup.exe\"",         // one handle in two roles
        u"7 8 7 10 11 " + ID + u" \"C:\\A\\setup.exe\"",
        u"7 8 8 10 11 " + ID + u" \"C:\\A\\setup.exe\"",
        u"7 8 9 7 11 " + ID + u" \"C:\\A\\setup.exe\"",
        u"7 8 9 10 10 " + ID + u" \"C:\\A\\setup.exe\"",
        u"7 8 9 10 11 " + ID + u" \"C:\\" + std::u16string(260, u'p') + u"\"",
    };
    for (const std::u16string& c : cases) {
        std::u16string tail = c;
        HandOff handOff;
        EXPECT_FALSE(ReadHandOffTail(&tail[0], &handOff)) << Utf8(c);
    }
}

TEST(HandOffTail, TakesTheNumbersAsTheyCome)
{
    // Wraps to -350287150 in 32 bits: no handle. 2^32 + 1 wraps to 1.
    std::u16string tail = u"12345678901234567890 8 9 10 0 " + SETUP_ID_TEXT
        + u" \"C:\\A\\setup.exe\" tail";
    HandOff handOff;
    ASSERT_FALSE(ReadHandOffTail(&tail[0], &handOff));
    tail = u"4294967297 8 9 10 0 " + SETUP_ID_TEXT + u" \"C:\\A\\setup.exe\" tail";
    ASSERT_TRUE(ReadHandOffTail(&tail[0], &handOff));
    EXPECT_EQ(1, handOff.processHandle);
    EXPECT_EQ(0, handOff.lockHandle);  // no lock
    EXPECT_EQ(u"C:\\A\\setup.exe", std::u16string(handOff.programPath));
}

TEST(ParseDecimal, ReadsSignedNumbers)
{
    const struct { std::u16string text; int value; } cases[] = {
        {u"  -12x", -12}, {u"abc", 0}, {u"+7", 7}, {u"\r5", 0}, {u"\n\t 42 9", 42},
        {u"", 0}, {u"-", 0}, {u"2147483647", 2147483647}, {u"2147483648", -2147483647 - 1},
        {u"4294967297", 1}, {u"--3", 0}, {u"\u00a05", 0}, {u"١٢", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, ParseDecimal(c.text.c_str())) << Utf8(c.text);
}

TEST(CopyPath, LooksLikeTheSystemsOwnTemporaryNames)
{
    Unit path[PATH_CAPACITY];
    ASSERT_TRUE(ComposeCopyPath(path, PATH_CAPACITY, u"C:\\Temp dir\\", 0x12ab));
    EXPECT_EQ(u"C:\\Temp dir\\Del12ab.tmp", std::u16string(path));
    ASSERT_TRUE(ComposeCopyPath(path, PATH_CAPACITY, u"C:\\T\\", 0xFFFF0007));
    EXPECT_EQ(u"C:\\T\\Del0007.tmp", std::u16string(path));
    std::u16string longest(PATH_CAPACITY - 12, u't');
    EXPECT_TRUE(ComposeCopyPath(path, PATH_CAPACITY, longest.c_str(), 1));
    std::u16string tooLong(PATH_CAPACITY - 11, u't');
    EXPECT_FALSE(ComposeCopyPath(path, PATH_CAPACITY, tooLong.c_str(), 1));
}

// The file setup moves beside its copy lies where the copy finds it by its
// own name.
TEST(CopyPath, NamesTheMovedSetupBesideTheCopy)
{
    Unit path[PATH_CAPACITY];
    ASSERT_TRUE(ComposeMovedSetupPath(path, PATH_CAPACITY, u"C:\\Temp dir\\Del12ab.tmp"));
    EXPECT_EQ(u"C:\\Temp dir\\Del12ab-setup.tmp", std::u16string(path));
    EXPECT_FALSE(ComposeMovedSetupPath(path, PATH_CAPACITY, u"C:\\Temp\\setup.exe"));
    EXPECT_FALSE(ComposeMovedSetupPath(path, PATH_CAPACITY, u"tmp"));
    std::u16string longest = std::u16string(PATH_CAPACITY - 11, u't') + u".tmp";
    EXPECT_TRUE(ComposeMovedSetupPath(path, PATH_CAPACITY, longest.c_str()));
    std::u16string tooLong = std::u16string(PATH_CAPACITY - 10, u't') + u".tmp";
    EXPECT_FALSE(ComposeMovedSetupPath(path, PATH_CAPACITY, tooLong.c_str()));
}

}  // namespace
