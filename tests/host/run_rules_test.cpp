#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "common/presence.h"
#include "setup/run_rules.h"

namespace {

TEST(Presence, NobodyAnswersInSessionZeroOrOnAnInvisibleStation)
{
    const struct { bool sessionKnown; unsigned long session; bool visible; bool answer; } cases[] = {
        {true, 1, true, true},
        {true, 2, true, true},
        {true, 0, true, false},   // session 0 calls its station visible
        {true, 1, false, false},  // a service's station
        {true, 0, false, false},
        {false, 0, true, true},   // the session could not be told: the station decides
        {false, 0, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.answer, CanAnyoneAnswer(c.sessionKnown, c.session, c.visible))
            << c.sessionKnown << " " << c.session << " " << c.visible;
}

TEST(EngineStart, AsksForElevationOnlyWhenRefusedForItAndSomeoneCanAnswer)
{
    EXPECT_TRUE(ShouldAskForElevation(740, true));
    EXPECT_FALSE(ShouldAskForElevation(740, false));
    for (unsigned long error : {0ul, 2ul, 5ul, 193ul, 1223ul, 741ul, 739ul})
        EXPECT_FALSE(ShouldAskForElevation(error, true)) << error;
}

TEST(EngineStart, AFailureWithoutACodeIsStillAFailure)
{
    EXPECT_EQ(0ul, ReadFailure(true, 0));
    EXPECT_EQ(0ul, ReadFailure(true, 5));  // a success leaves any earlier code behind
    EXPECT_EQ(2ul, ReadFailure(false, 2));
    EXPECT_EQ(0x4c7ul, ReadFailure(false, 0x4c7));
    EXPECT_NE(0ul, ReadFailure(false, 0));
}

TEST(EngineRun, RebootCodesAreSuccessesAndEveryOtherCodeAFailure)
{
    for (unsigned long code : {0ul, 3010ul, 1641ul})
        EXPECT_TRUE(IsEngineSuccess(code)) << code;
    for (unsigned long code : {1ul, 2ul, 5ul, 3011ul, 1640ul, 0xC0000005ul, 0xFFFFFFFFul})
        EXPECT_FALSE(IsEngineSuccess(code)) << code;
}

TEST(EngineStart, TheConsentPromptIsNeverAskedForWhereNobodyCanAnswerIt)
{
    EXPECT_TRUE(ShouldStartThroughConsent(740, true, 1, true));
    EXPECT_FALSE(ShouldStartThroughConsent(740, true, 0, true));   // session 0
    EXPECT_FALSE(ShouldStartThroughConsent(740, true, 1, false));  // a service's station
    EXPECT_FALSE(ShouldStartThroughConsent(5, true, 1, true));
}

TEST(RemovalCopy, IsMadeInTheFolderOnlyItsAccountMayWriteFirst)
{
    const Unit* system = u"C:\\Windows\\SystemTemp\\";
    const Unit* shared = u"C:\\Windows\\Temp\\";
    const Unit* shortName = u"C:\\WINDOWS\\TEMP\\";
    const struct { const Unit* privateFolder; const Unit* temp; bool same; const Unit* order[3]; }
        cases[] = {
            {system, shared, false, {system, shared, nullptr}},
            {nullptr, shared, false, {shared, nullptr, nullptr}},  // no GetTempPath2W
            {shared, shared, true, {shared, nullptr, nullptr}},    // anyone but SYSTEM: one folder
            // One folder under two spellings: told by what it is, not its name.
            {shortName, shared, true, {shared, nullptr, nullptr}},
            {system, nullptr, false, {system, nullptr, nullptr}},
            {nullptr, nullptr, false, {nullptr, nullptr, nullptr}},
        };
    for (const auto& c : cases)
        for (unsigned attempt = 0; attempt < 3; ++attempt)
            EXPECT_EQ(c.order[attempt], ChooseCopyFolder(attempt, c.privateFolder, c.temp, c.same))
                << attempt;
}

TEST(RemovalCopy, FoldersComeFromWhatTheSystemNamedInOrder)
{
    const Unit* system = u"C:\\Windows\\SystemTemp\\";
    const Unit* shared = u"C:\\Windows\\Temp\\";
    // What each call wrote, and whether it succeeded: a folder of a failed
    // call is never used, whatever its buffer holds.
    const struct { bool privateKnown, tempKnown, same; std::vector<std::u16string> folders; }
        cases[] = {
            {true, true, false, {system, shared}},
            {false, true, false, {shared}},
            {true, false, false, {system}},
            {true, true, true, {shared}},
            {false, false, false, {}},
            {false, true, true, {shared}},
        };
    for (const auto& c : cases) {
        Unit folders[2][PATH_CAPACITY];
        unsigned count = ComposeCopyFolders(system, c.privateKnown, shared, c.tempKnown, c.same,
                                            folders);
        EXPECT_EQ(c.folders, std::vector<std::u16string>(folders, folders + count))
            << c.privateKnown << c.tempKnown << c.same;
    }
}

// Deployment tools retry after 1618; any other failure of the engine is 1.
TEST(EngineFailure, OnlyAnotherInstallationRunningPassesOn)
{
    const struct { unsigned long engine; int setup; } cases[] = {
        {1, 1}, {2, 1}, {1603, 1}, {1604, 1}, {1605, 1}, {1618, 1618}, {0xFFFFFFFF, 1},
        {0xC0000005, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.setup, ChooseFailureExitCode(c.engine)) << c.engine;
}

}  // namespace
