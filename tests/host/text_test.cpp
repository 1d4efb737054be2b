#include <gtest/gtest.h>
#include <string>
#include "tests/host/units.h"
#include "common/text.h"

namespace {

TEST(BoundedText, RefusesWhatDoesNotFitAndKeepsTheBuffer)
{
    Unit buffer[8];
    EXPECT_TRUE(CopyText(buffer, 8, u"abc"));
    EXPECT_TRUE(AppendText(buffer, 8, u"defg"));  // 7 and the NUL
    EXPECT_EQ(u"abcdefg", std::u16string(buffer));
    EXPECT_FALSE(AppendText(buffer, 8, u"h"));
    EXPECT_EQ(u"abcdefg", std::u16string(buffer));
    EXPECT_FALSE(CopyText(buffer, 8, u"12345678"));
    EXPECT_EQ(u"", std::u16string(buffer));
}

TEST(BoundedText, AppendsDecimalsOfEveryRange)
{
    const struct { int value; const char16_t* text; } cases[] = {
        {0, u"0"}, {7, u"7"}, {124, u"124"}, {-5, u"-5"},
        {2147483647, u"2147483647"}, {-2147483647 - 1, u"-2147483648"},
    };
    for (const auto& c : cases) {
        Unit buffer[16] = u"x";
        EXPECT_TRUE(AppendDecimal(buffer, 16, c.value));
        EXPECT_EQ(std::u16string(u"x") + c.text, std::u16string(buffer));
    }
    Unit small[4] = u"";
    EXPECT_FALSE(AppendDecimal(small, 4, 1234));
}

TEST(CutText, CutsAtTheLimitButNeverInsideALetterBeyondTheBasicPlane)
{
    std::u16string text(300, u'a');
    CutText(&text[0], 255);
    EXPECT_EQ(255u, std::u16string(text.c_str()).size());

    // "ab" and two emoji, each a surrogate pair: a cut after 3 units would
    // leave the first pair's high half last.
    std::u16string emoji = u"ab\U0001F600\U0001F600";
    CutText(&emoji[0], 3);
    EXPECT_EQ(u"ab", std::u16string(emoji.c_str()));
    emoji = u"ab\U0001F600\U0001F600";
    CutText(&emoji[0], 4);
    EXPECT_EQ(u"ab\U0001F600", std::u16string(emoji.c_str()));
    std::u16string shortText = u"abc";
    CutText(&shortText[0], 255);
    EXPECT_EQ(u"abc", std::u16string(shortText.c_str()));
    // A pair that ends exactly at the limit stays whole.
    std::u16string exact = u"a\U0001F600";
    CutText(&exact[0], 3);
    EXPECT_EQ(u"a\U0001F600", std::u16string(exact.c_str()));
}

TEST(FindLastBackslash, FindsTheLastOrNone)
{
    std::u16string path = u"C:\\Пакет\\ソ\\setup.exe";
    Unit* found = FindLastBackslash(&path[0]);
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(u"\\setup.exe", std::u16string(found));
    std::u16string none = u"setup.exe";
    EXPECT_EQ(nullptr, FindLastBackslash(&none[0]));
}

}  // namespace

TEST(Text, SameTextAndAsciiCase)
{
    EXPECT_TRUE(IsSameText(u"C:\\", u"C:\\"));
    EXPECT_FALSE(IsSameText(u"C:\\", u"c:\\"));
    EXPECT_FALSE(IsSameText(u"C:\\", u"C:\\a"));
    EXPECT_TRUE(IsSameText(u"", u""));
    EXPECT_EQ(u'a', LowerAscii(u'A'));
    EXPECT_EQ(u'z', LowerAscii(u'z'));
    EXPECT_EQ(u'\u00c4', LowerAscii(u'\u00c4'));  // only ASCII folds
}
