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
