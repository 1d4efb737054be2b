#include "text.h"

bool IsHighSurrogate(Unit unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(Unit unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

unsigned TextLength(const Unit* text)
{
    unsigned length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

bool IsSameText(const Unit* one, const Unit* other)
{
    unsigned i = 0;
    for (; one[i] != 0 && one[i] == other[i]; ++i)
        ;
    return one[i] == other[i];
}

Unit LowerAscii(Unit unit)
{
    return unit >= 'A' && unit <= 'Z' ? (Unit)(unit - 'A' + 'a') : unit;
}

bool CopyText(Unit* buffer, unsigned capacity, const Unit* text)
{
    if (capacity == 0)
        return false;
    buffer[0] = 0;
    return AppendText(buffer, capacity, text);
}

bool AppendText(Unit* buffer, unsigned capacity, const Unit* text)
{
    unsigned start = TextLength(buffer);
    unsigned length = TextLength(text);
    if (start + length >= capacity)
        return false;
    for (unsigned i = 0; i < length; ++i)
        buffer[start + i] = text[i];
    buffer[start + length] = 0;
    return true;
}

bool AppendDecimal(Unit* buffer, unsigned capacity, int value)
{
    // Ten digits and a sign hold any 32-bit value.
    Unit digits[12];
    unsigned position = sizeof digits / sizeof digits[0] - 1;
    digits[position] = 0;
    // Work on the magnitude as unsigned so that the most negative value
    // does not overflow when negated.
    unsigned magnitude = value < 0 ? 0u - (unsigned)value : (unsigned)value;
    do {
        digits[--position] = (Unit)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        digits[--position] = '-';
    return AppendText(buffer, capacity, digits + position);
}

bool AppendHexadecimal(Unit* buffer, unsigned capacity, unsigned value, unsigned digits)
{
    Unit text[9];
    for (unsigned position = digits; position > 0; --position) {
        unsigned digit = value & 0xF;
        text[position - 1] = (Unit)(digit < 10 ? '0' + digit : 'a' + digit - 10);
        value >>= 4;
    }
    text[digits] = 0;
    return AppendText(buffer, capacity, text);
}

void CutText(Unit* text, unsigned maxLength)
{
    unsigned length = 0;
    while (length < maxLength && text[length] != 0)
        ++length;
    // A high surrogate left last would show as a broken letter.
    if (length > 0 && text[length] != 0 && IsHighSurrogate(text[length - 1]))
        --length;
    text[length] = 0;
}

Unit* FindLastBackslash(Unit* path)
{
    Unit* last = 0;
    for (Unit* scan = path; *scan != 0; ++scan)
        if (*scan == '\\')
            last = scan;
    return last;
}

int ParseDecimal(const Unit* text)
{
    while (*text == ' ' || *text == '\n' || *text == '\t')
        ++text;
    bool negative = false;
    if (*text == '-' || *text == '+') {
        negative = *text == '-';
        ++text;
    }
    // Unsigned arithmetic wraps on overflow where signed would be undefined.
    unsigned value = 0;
    while (*text >= '0' && *text <= '9') {
        value = value * 10 + (unsigned)(*text - '0');
        ++text;
    }
    if (negative)
        value = 0u - value;
    return (int)value;
}
