#include <gtest/gtest.h>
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

}  // namespace
