#include "log_lines.h"

// One field of the time: its digits, zero-padded, and the character after it.
struct TimeField {
    unsigned value;
    unsigned digits;
    Unit after;
};

static void AppendField(Unit* line, unsigned capacity, const TimeField* field)
{
    Unit text[8];
    unsigned value = field->value;
    for (unsigned i = field->digits; i > 0; --i) {
        text[i - 1] = (Unit)('0' + value % 10);
        value /= 10;
    }
    text[field->digits] = field->after;
    text[field->digits + 1] = 0;
    AppendText(line, capacity, text);
}

// Appends as much of a text as fits while reserve units stay free behind
// it; a cut never leaves half of a letter beyond U+FFFF.
static void AppendCut(Unit* line, unsigned capacity, const Unit* text, unsigned reserve)
{
    unsigned length = TextLength(line);
    unsigned i = 0;
    while (text[i] != 0 && length + i + reserve + 1 < capacity) {
        line[length + i] = text[i];
        ++i;
    }
    if (text[i] != 0 && i > 0 && IsHighSurrogate(text[i - 1]))
        --i;
    line[length + i] = 0;
}

void ComposeLogLine(Unit* line, unsigned capacity, const LogTime* time, unsigned processId,
                    const Unit* event, const Unit* detail)
{
    static const Unit LINE_END[] = U16("\r\n");
    const TimeField fields[] = {
        { time->year, 4, '-' }, { time->month, 2, '-' }, { time->day, 2, ' ' },
        { time->hour, 2, ':' }, { time->minute, 2, ':' }, { time->second, 2, '.' },
        { time->millisecond, 3, ' ' },
    };
    line[0] = 0;
    for (const TimeField& field : fields)
        AppendField(line, capacity, &field);
    AppendText(line, capacity, U16("["));
    AppendDecimal(line, capacity, (int)processId);
    AppendText(line, capacity, U16("] "));
    AppendCut(line, capacity, event, 2);
    if (detail != 0) {
        AppendCut(line, capacity, U16(": "), 2);
        AppendCut(line, capacity, detail, 2);
    }
    AppendText(line, capacity, LINE_END);
}
