#include <gtest/gtest.h>
#include <string>
#include "setup/system/system_rules.h"

TEST(Deletes, OnlyALockAPendingDeleteOrARunningProgramIsTriedAgain)
{
    const unsigned long DENIED = 0xC0000022, WRITE_PROTECTED = 0xC00000A2;
    const struct { const char* name; unsigned long error, status; bool readOnly;
                   DeleteRefusal refusal; } cases[] = {
        {"gone", 2, 0xC0000034, false, REFUSAL_GONE},
        {"its folder gone", 3, 0xC000003A, false, REFUSAL_GONE},
        {"in use", 32, 0xC0000043, false, REFUSAL_PASSING},
        {"delete pending", 5, STATUS_PENDING_DELETE, false, REFUSAL_PASSING},
        {"delete pending, told as such", 303, STATUS_PENDING_DELETE, false, REFUSAL_PASSING},
        {"a program still running", 5, STATUS_IMAGE_RUNNING, false, REFUSAL_PASSING},
        {"a real denial", 5, DENIED, false, REFUSAL_FINAL},
        {"a denial without a status", 5, 0, false, REFUSAL_FINAL},
        {"write protection", 19, WRITE_PROTECTED, false, REFUSAL_FINAL},
        {"a read-only volume", 5, DENIED, true, REFUSAL_FINAL},
        {"a read-only volume, in use", 32, 0xC0000043, true, REFUSAL_FINAL},
        {"something else", 87, 0xC000000D, false, REFUSAL_FINAL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.refusal, ClassifyDeleteRefusal(c.error, c.status, c.readOnly)) << c.name;
}

TEST(SystemFailureText, ShowsTheCodeAsEightHexadecimalDigits)
{
    const struct { unsigned error; const char16_t* text; } cases[] = {
        {0, u"LastError(00000000)"}, {2, u"LastError(00000002)"},
        {0x4c7, u"LastError(000004c7)"}, {0xFFFFFFFF, u"LastError(ffffffff)"},
        {0x8007000E, u"LastError(8007000e)"},
    };
    for (const auto& c : cases) {
        Unit text[32];
        ComposeSystemFailureText(text, 32, c.error);
        EXPECT_EQ(std::u16string(c.text), std::u16string(text));
    }
}

// A deployment agent's job ends the removal copy with setup only where it
// kept the copy, kills on close and lets nothing leave; where its limits
// cannot be read (Wine answers zeros), that is said, not guessed.
TEST(Jobs, OnlyOneThatKeptTheCopyAndKillsOnCloseEndsIt)
{
    const unsigned long KILL = 0x2000, BREAKAWAY = 0x0800, SILENT_BREAKAWAY = 0x1000,
                        ACTIVE_PROCESSES = 0x0008;
    const struct { bool inJob, known; unsigned long flags; bool kept; JobFate fate; } cases[] = {
        {false, true, KILL, true, JOB_HARMLESS},
        {true, true, KILL, false, JOB_HARMLESS},
        {true, true, 0, true, JOB_HARMLESS},
        {true, true, KILL, true, JOB_CLOSING},
        {true, true, KILL | ACTIVE_PROCESSES, true, JOB_CLOSING},
        {true, true, KILL | BREAKAWAY, true, JOB_HARMLESS},
        {true, true, KILL | SILENT_BREAKAWAY, true, JOB_HARMLESS},
        {true, false, 0, true, JOB_UNKNOWN},
        {true, false, 0, false, JOB_HARMLESS},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.fate, JudgeJob(c.inJob, c.known, c.flags, c.kept))
            << c.inJob << c.known << std::hex << c.flags << c.kept;
}

// A setup that moved itself beside its copy marks that file for the next
// restart only as SYSTEM, only in SYSTEM's own temporary folder, and only
// where the job may end the copy: the system deletes by the path's text
// then, following any link a plain user put on its way since.
TEST(Jobs, OnlySystemMarksItsMovedFileAndOnlyInItsOwnFolder)
{
    const struct { bool system, ownFolder; JobFate fate; bool marked; } cases[] = {
        {true, true, JOB_CLOSING, true},
        {true, true, JOB_UNKNOWN, true},
        {true, true, JOB_HARMLESS, false},  // the copy lives on and deletes it
        {true, false, JOB_CLOSING, false},  // C:\Windows\Temp: every user writes there
        {false, true, JOB_CLOSING, false},  // an administrator's own temporary folder
        {false, false, JOB_CLOSING, false},
        {false, false, JOB_UNKNOWN, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.marked, MayMarkMovedSetup(c.system, c.ownFolder, c.fate))
            << c.system << c.ownFolder << c.fate;
}

// A file whose name the system let go with setup's handle, or that setup
// held alone, needs no second look, unless its volume says it keeps
// everything or its attributes could not be changed: a second look there
// keeps a file the system kept from being logged as deleted.
TEST(Deletes, ANameThatGoesAtOnceIsLookedUpAgainOnlyWhereTheSystemMayKeepIt)
{
    const struct { bool atOnce, alone, readOnlyVolume, unchangeable, look; } cases[] = {
        {true, false, false, false, false},
        {true, false, true, false, true},   // a read-only medium
        {true, false, false, true, true},   // attributes refused
        {true, false, true, true, true},
        {false, false, false, false, true},  // no POSIX delete (Wine 8, FAT, shares), shared
        {false, false, true, false, true},
        {false, false, false, true, true},
        // No POSIX delete, but nobody else had the file open: its name goes
        // with setup's handle.
        {false, true, false, false, false},
        {true, true, false, false, false},
        {false, true, true, false, true},
        {false, true, false, true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.look, NeedsSecondLook(c.atOnce, c.alone, c.readOnlyVolume, c.unchangeable))
            << c.atOnce << c.alone << c.readOnlyVolume << c.unchangeable;
}
