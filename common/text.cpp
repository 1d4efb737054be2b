#include "text.h"

unsigned CharacterWidth(const char* text, LeadByteTest isLeadByte)
{
    return isLeadByte((unsigned char)text[0]) && text[1] != 0 ? 2 : 1;
}

unsigned TextLength(const char* text)
{
    unsigned length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

bool CopyText(char* buffer, unsigned capacity, const char* text)
{
    if (capacity == 0)
        return false;
    buffer[0] = 0;
    return AppendText(buffer, capacity, text);
}

bool AppendText(char* buffer, unsigned capacity, const char* text)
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

bool AppendDecimal(char* buffer, unsigned capacity, int value)
{
    // Ten digits and a sign hold any 32-bit value.
    char digits[12];
    unsigned position = sizeof digits - 1;
    digits[position] = 0;
    // Work on the magnitude as unsigned so that the most negative value
    // does not overflow when negated.
    unsigned magnitude = value < 0 ? 0u - (unsigned)value : (unsigned)value;
    do {
        digits[--position] = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        digits[--position] = '-';
    return AppendText(buffer, capacity, digits + position);
}

void CutText(char* text, unsigned maxLength, LeadByteTest isLeadByte)
{
    unsigned position = 0;
    while (text[position] != 0) {
        unsigned width = CharacterWidth(text + position, isLeadByte);
        if (position + width > maxLength)
            break;
        position += width;
    }
    text[position] = 0;
}

char* FindLastBackslash(char* path, LeadByteTest isLeadByte)
{
    char* last = 0;
    char* scan = path;
    for (; *scan != 0; scan += CharacterWidth(scan, isLeadByte))
        if (*scan == '\\')
            last = scan;
    return last;
}
