#include <gtest/gtest.h>
#include <string.h>
#include <vector>
#include "setup/list/lock_rules.h"

namespace {

const LockRecord WRITTEN = {{4242, 0x01DB2C3D4E5F6071ull},
                           {0x1234ABCDull, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
                            0},
                           0x00000000000002C4ull, true};

TEST(LockRecord, ReadsWhatWasWrittenAndNothingElse)
{
    unsigned char bytes[LOCK_RECORD_SIZE + 1];
    ComposeLockRecord(&WRITTEN, bytes);
    EXPECT_EQ(0, memcmp(bytes, "QSL2", 4));
    LockRecord read;
    ASSERT_TRUE(ReadLockRecord(bytes, LOCK_RECORD_SIZE, &read));
    EXPECT_EQ(4242u, read.holder.process);
    EXPECT_EQ(0x01DB2C3D4E5F6071ull, read.holder.created);
    EXPECT_TRUE(IsSameFileId(&WRITTEN.program, &read.program));
    EXPECT_EQ(0x2C4ull, read.handle);
    EXPECT_TRUE(read.handleKnown);
    // A lock being written, one holding the old decimal number.
    EXPECT_FALSE(ReadLockRecord(bytes, 0, &read));
    EXPECT_FALSE(ReadLockRecord(bytes, LOCK_RECORD_SIZE - 1, &read));
    const unsigned char decimal[LOCK_RECORD_SIZE] = {'4', 0, '2', 0};
    EXPECT_FALSE(ReadLockRecord(decimal, LOCK_RECORD_SIZE, &read));
}

// Builds made years apart nest: every form is read, the first one without
// a handle, later ones by their first 48 bytes whatever follows.
TEST(LockRecord, ReadsEveryFormOfEveryBuild)
{
    unsigned char bytes[LOCK_READ_CAPACITY] = {};
    ComposeLockRecord(&WRITTEN, bytes);
    const struct { const char* name; char form; unsigned count; bool read; bool handle; } cases[] = {
        {"the first form, whole", '1', FIRST_FORM_RECORD_SIZE, true, false},
        {"the first form, being written", '1', FIRST_FORM_RECORD_SIZE - 1, false, false},
        {"this form with more behind it", '2', LOCK_RECORD_SIZE + 1, true, true},
        {"a later form", '3', LOCK_RECORD_SIZE, true, true},
        {"a later form that adds 64 bytes", '7', LOCK_RECORD_SIZE + 64, true, true},
        {"a later form, shorter than this one", '3', FIRST_FORM_RECORD_SIZE, false, false},
        {"no form", '0', LOCK_RECORD_SIZE, false, false},
    };
    for (const auto& c : cases) {
        bytes[3] = (unsigned char)c.form;
        LockRecord read = {};
        ASSERT_EQ(c.read, ReadLockRecord(bytes, c.count, &read)) << c.name;
        if (!c.read)
            continue;
        EXPECT_EQ(4242u, read.holder.process) << c.name;
        EXPECT_EQ(0x01DB2C3D4E5F6071ull, read.holder.created) << c.name;
        EXPECT_TRUE(IsSameFileId(&WRITTEN.program, &read.program)) << c.name;
        EXPECT_EQ(c.handle, read.handleKnown) << c.name;
        EXPECT_EQ(c.handle ? 0x2C4ull : 0ull, read.handle) << c.name;
    }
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

// A lock that cannot be opened at all cannot be judged: a holder going
// away is waited out for a moment, anything longer, and a file held
// without read sharing at once, is gone on without, as an untrusted one.
TEST(LockWait, ALockNobodyCanOpenHoldsSetupUpAtMostAMoment)
{
    const struct { const char* name; UnopenedLock why; unsigned long unopenedFor; LockStep step; }
        cases[] = {
        {"delete pending, just now", UNOPENED_REFUSED, 0, LOCK_WAIT},
        {"delete pending, a while", UNOPENED_REFUSED, 1999, LOCK_WAIT},
        {"refused past the bound", UNOPENED_REFUSED, 2000, LOCK_GO_WITHOUT},
        {"refused for minutes", UNOPENED_REFUSED, 600000, LOCK_GO_WITHOUT},
        {"held with no read sharing", UNOPENED_SHARING, 0, LOCK_GO_WITHOUT},
        {"gone meanwhile", UNOPENED_GONE, 0, LOCK_WAIT},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.step, DecideUnopenedStep(c.why, c.unopenedFor)) << c.name;
}

}  // namespace
