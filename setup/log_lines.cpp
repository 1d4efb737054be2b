#include "log_lines.h"

// Appends a number of exactly the given count of digits, zero-padded.
static void AppendPadded(Unit* line, unsigned capacity, unsigned value, unsigned digits)
{
    Unit text[8];
    text[digits] = 0;
    for (unsigned i = digits; i > 0; --i) {
        text[i - 1] = (Unit)('0' + value % 10);
        value /= 10;
    }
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
    line[0] = 0;
    AppendPadded(line, capacity, time->year, 4);
    AppendText(line, capacity, U16("-"));
    AppendPadded(line, capacity, time->month, 2);
    AppendText(line, capacity, U16("-"));
    AppendPadded(line, capacity, time->day, 2);
    AppendText(line, capacity, U16(" "));
    AppendPadded(line, capacity, time->hour, 2);
    AppendText(line, capacity, U16(":"));
    AppendPadded(line, capacity, time->minute, 2);
    AppendText(line, capacity, U16(":"));
    AppendPadded(line, capacity, time->second, 2);
    AppendText(line, capacity, U16("."));
    AppendPadded(line, capacity, time->millisecond, 3);
    AppendText(line, capacity, U16(" ["));
    AppendDecimal(line, capacity, (int)processId);
    AppendText(line, capacity, U16("] "));
    AppendCut(line, capacity, event, 2);
    if (detail != 0) {
        AppendCut(line, capacity, U16(": "), 2);
        AppendCut(line, capacity, detail, 2);
    }
    AppendText(line, capacity, LINE_END);
}
