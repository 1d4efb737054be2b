#include <gtest/gtest.h>
#include <string>
#include "tests/host/lead_bytes.h"
#include "common/text.h"

namespace {

TEST(BoundedText, RefusesWhatDoesNotFitAndKeepsTheBuffer)
{
    char buffer[8];
    EXPECT_TRUE(CopyText(buffer, sizeof buffer, "abc"));
    EXPECT_TRUE(AppendText(buffer, sizeof buffer, "defg"));  // 7 and the NUL
    EXPECT_STREQ("abcdefg", buffer);
    EXPECT_FALSE(AppendText(buffer, sizeof buffer, "h"));
    EXPECT_STREQ("abcdefg", buffer);
    EXPECT_FALSE(CopyText(buffer, sizeof buffer, "12345678"));
    EXPECT_STREQ("", buffer);
}

TEST(BoundedText, AppendsDecimalsOfEveryRange)
{
    const struct { int value; const char* text; } cases[] = {
        {0, "0"}, {7, "7"}, {124, "124"}, {-5, "-5"},
        {2147483647, "2147483647"}, {-2147483647 - 1, "-2147483648"},
    };
    for (const auto& c : cases) {
        char buffer[16] = "x";
        EXPECT_TRUE(AppendDecimal(buffer, sizeof buffer, c.value));
        EXPECT_EQ(std::string("x") + c.text, buffer);
    }
    char small[4] = "";
    EXPECT_FALSE(AppendDecimal(small, sizeof small, 1234));
}

TEST(CutText, CutsAtTheLimitButNeverInsideACharacter)
{
    std::string text(300, 'a');
    CutText(&text[0], 255, IsNeverLeadByte);
    EXPECT_EQ(255u, strlen(text.c_str()));

    // "ab" and two double-byte characters: a cut after 3 bytes would split
    // the first of them.
    char japanese[] = "ab\x83\x5c\x83\x5c";
    CutText(japanese, 3, IsShiftJisLeadByte);
    EXPECT_STREQ("ab", japanese);
    char shortText[] = "abc";
    CutText(shortText, 255, IsNeverLeadByte);
    EXPECT_STREQ("abc", shortText);
}

TEST(FindLastBackslash, SkipsTrailBytesThatLookLikeABackslash)
{
    // "C:\ソフト\setup.exe"-like: 0x83 0x5C is one character in code page 932.
    char path[] = "C:\\\x83\x5c\\setup.exe";
    char* found = FindLastBackslash(path, IsShiftJisLeadByte);
    ASSERT_NE(nullptr, found);
    EXPECT_STREQ("\\setup.exe", found);

    char folder[] = "C:\\\x83\x5c";
    EXPECT_EQ(folder + 2, FindLastBackslash(folder, IsShiftJisLeadByte));
    // Read byte by byte the same text ends in a backslash.
    EXPECT_EQ(folder + 4, FindLastBackslash(folder, IsNeverLeadByte));

    char none[] = "setup.exe";
    EXPECT_EQ(nullptr, FindLastBackslash(none, IsNeverLeadByte));
}

}  // namespace
