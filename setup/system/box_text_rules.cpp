#include "box_text_rules.h"

// The primary languages with a translation, by their number in the low ten
// bits of a language identifier, and the table each reads.
static const unsigned short PRIMARY_MASK = 0x3FF;
static const unsigned short CHINESE = 0x04;
static const unsigned short PORTUGUESE = 0x16;
static const unsigned short ARABIC = 0x01;
static const unsigned short HEBREW = 0x0D;
// Traditional Chinese: Taiwan (1), Hong Kong (3) and Macao (5).
static const unsigned short TRADITIONAL_CHINESE = 0x0404;
static const unsigned short SIMPLIFIED_CHINESE = 0x0804;
static const unsigned short BRAZILIAN_PORTUGUESE = 0x0416;

// German, French, Spanish, Italian, Dutch, Polish, Russian, Turkish,
// Japanese, Korean, Arabic and Hebrew: their table carries the language's
// first sublanguage (German (Germany), Arabic (Saudi Arabia), ...).
static bool HasTableOfItsOwn(unsigned short primary)
{
    switch (primary) {
    case 0x07: case 0x0C: case 0x0A: case 0x10: case 0x13: case 0x15: case 0x19: case 0x1F:
    case 0x11: case 0x12: case ARABIC: case HEBREW:
        return true;
    default:
        return false;
    }
}

unsigned short ChooseTextLanguage(unsigned short userInterfaceLanguage)
{
    unsigned short primary = userInterfaceLanguage & PRIMARY_MASK;
    unsigned short sublanguage = userInterfaceLanguage >> 10;
    if (primary == CHINESE)
        return sublanguage == 1 || sublanguage == 3 || sublanguage == 5 ? TRADITIONAL_CHINESE
                                                                        : SIMPLIFIED_CHINESE;
    if (primary == PORTUGUESE)
        return BRAZILIAN_PORTUGUESE;
    return HasTableOfItsOwn(primary) ? (unsigned short)(1 << 10 | primary) : ENGLISH_LANGUAGE;
}

bool ReadsRightToLeft(unsigned short textLanguage)
{
    unsigned short primary = textLanguage & PRIMARY_MASK;
    return primary == ARABIC || primary == HEBREW;
}

bool FillPattern(Unit* text, unsigned capacity, const Unit* pattern, const Unit* insert)
{
    unsigned mark = 0;
    while (pattern[mark] != 0 && !(pattern[mark] == '%' && pattern[mark + 1] == '1'))
        ++mark;
    if (pattern[mark] == 0)
        return false;
    const Unit* after = pattern + mark + 2;
    unsigned around = mark + TextLength(after);
    if (around + 1 > capacity)
        return false;
    for (unsigned i = 0; i < mark; ++i)
        text[i] = pattern[i];
    text[mark] = 0;
    // The insert takes what room the pattern leaves; a cut never splits a
    // surrogate pair.
    unsigned room = capacity - 1 - around;
    unsigned length = 0;
    while (insert[length] != 0 && length < room)
        ++length;
    if (length < TextLength(insert) && length > 0 && IsHighSurrogate(insert[length - 1]))
        --length;
    for (unsigned i = 0; i < length; ++i)
        text[mark + i] = insert[i];
    text[mark + length] = 0;
    return AppendText(text, capacity, after);
}

const Unit* EnglishText(unsigned id)
{
    switch (id) {
    case TEXT_SETUP_FAILURE:
        return U16("Setup Failure");
    case TEXT_NOT_SUCCESSFUL:
        return U16("Setup is not successful");
    case TEXT_ARGUMENTS_TOO_LONG:
        return U16("The arguments are too long.");
    case TEXT_OPEN_FAILED:
        return U16("Error running ShellExecute(%1)");
    default:
        return 0;
    }
}
