#include <gtest/gtest.h>
#include <vector>
#include "setup/list/lock_rules.h"

namespace {

TEST(LockRecord, ReadsWhatWasWrittenAndNothingElse)
{
    LockRecord written = {{4242, 0x01DB2C3D4E5F6071ull}, {0x1234ABCDull, {1, 2, 3, 4, 5, 6, 7, 8,
                                                                          9, 10, 11, 12, 13, 14,
                                                                          15, 16}, 0},
                          0x00000000000002C4ull};
    unsigned char bytes[LOCK_RECORD_SIZE + 1];
    ComposeLockRecord(&written, bytes);
    LockRecord read;
    ASSERT_TRUE(ReadLockRecord(bytes, LOCK_RECORD_SIZE, &read));
    EXPECT_EQ(4242u, read.holder.process);
    EXPECT_EQ(0x01DB2C3D4E5F6071ull, read.holder.created);
    EXPECT_TRUE(IsSameFileId(&written.program, &read.program));
    EXPECT_EQ(0x2C4ull, read.handle);
    // A lock being written, one holding the old decimal number, one too long.
    EXPECT_FALSE(ReadLockRecord(bytes, 0, &read));
    EXPECT_FALSE(ReadLockRecord(bytes, LOCK_RECORD_SIZE - 1, &read));
    EXPECT_FALSE(ReadLockRecord(bytes, LOCK_RECORD_SIZE + 1, &read));
    const unsigned char decimal[LOCK_RECORD_SIZE] = {'4', 0, '2', 0};
    EXPECT_FALSE(ReadLockRecord(decimal, LOCK_RECORD_SIZE, &read));
}

TEST(LockAncestry, FindsTheHolderOnlyAlongAnUnbrokenChain)
{
    const ProcessStamp holder = {100, 1000};
    const struct { const char* name; std::vector<ProcessStamp> chain; bool ancestor; } cases[] = {
        {"the engine's child", {{300, 3000}, {200, 2000}, {100, 1000}}, true},
        {"through a shell and elevation", {{400, 4000}, {300, 3000}, {200, 2000}, {100, 1000}},
         true},
        {"the holder itself is no ancestor", {{100, 1000}}, false},
        {"a stranger", {{300, 3000}, {200, 2000}, {50, 500}}, false},
        {"the holder's number, reused later", {{300, 3000}, {200, 2000}, {100, 1500}}, false},
        // A parent born after its child is another process under a reused
        // number: the chain breaks, whatever lies behind it.
        {"broken by a reused number", {{300, 3000}, {200, 3500}, {100, 1000}}, false},
        {"a creation time unknown", {{300, 3000}, {200, 0}, {100, 1000}}, false},
        {"the holder's number, its time unknown", {{300, 3000}, {100, 0}}, false},
        {"no chain", {}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.ancestor, IsHolderAncestor(c.chain.data(), (unsigned)c.chain.size(), &holder))
            << c.name;
}

TEST(LockWait, WaitsOnlyForATrustedHolderAndOnlyUntilTheBound)
{
    const unsigned long BOUND = 600000;
    const struct { const char* name; LockFacts facts; LockStep step; } cases[] = {
        {"another package", {true, true, true, false, false, 0, BOUND}, LOCK_WAIT},
        {"another package, a while later", {true, true, true, false, false, 599999, BOUND},
         LOCK_WAIT},
        {"another package, past the bound", {true, true, true, false, false, BOUND, BOUND},
         LOCK_ALREADY_RUNNING},
        {"the same package", {true, true, true, false, true, 0, BOUND}, LOCK_ALREADY_RUNNING},
        {"started by the holder", {true, true, true, true, false, 0, BOUND}, LOCK_NESTED},
        {"started by the holder, same file", {true, true, true, true, true, 0, BOUND},
         LOCK_NESTED},
        {"a record being written", {true, false, true, false, false, 10, BOUND}, LOCK_WAIT},
        {"a record never written", {true, false, true, false, false, BOUND, BOUND},
         LOCK_ALREADY_RUNNING},
        {"left behind by a trusted account", {true, true, false, false, false, 0, BOUND},
         LOCK_CLEAR_LEFTOVER},
        {"another account's, held", {false, true, true, false, false, 0, BOUND},
         LOCK_GO_WITHOUT},
        {"another account's, a hard link", {false, false, false, false, false, 0, BOUND},
         LOCK_GO_WITHOUT},
        {"another account's, claiming to be an ancestor", {false, true, true, true, false, 0, BOUND},
         LOCK_GO_WITHOUT},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.step, DecideLockStep(&c.facts)) << c.name;
}

// A lock that cannot be opened (delete pending) is looked at again until
// the bound, counted from the first look, has passed: never given up for
// time, never waited past the bound.
TEST(LockWait, AVanishingLockIsWaitedForUntilTheBoundAndNeverGoneWithout)
{
    const unsigned long BOUND = 600000;
    const struct { unsigned long waited; LockStep step; } cases[] = {
        {0, LOCK_WAIT}, {2050, LOCK_WAIT}, {599999, LOCK_WAIT},
        {600000, LOCK_ALREADY_RUNNING}, {900000, LOCK_ALREADY_RUNNING},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.step, DecideVanishingStep(c.waited, BOUND)) << c.waited;
}

}  // namespace
