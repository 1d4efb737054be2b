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

// Units that would end a line or stand for one in an editor, and the other
// controls, C0 and C1 alike: a terminal acts on some of them (0x9B starts a
// command sequence, as ESC [ does).
static bool IsLineControl(Unit unit)
{
    return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F) || unit == 0x2028 || unit == 0x2029;
}

// Appends as much of a text as fits while reserve units stay free behind
// it, its controls spelled out as "\xNN" or "\uNNNN": a name with a line
// end in it (no Windows name has one, but a list line may) cannot start a
// line of its own. A cut never leaves half of a letter or of a spelling.
static void AppendCut(Unit* line, unsigned capacity, const Unit* text, unsigned reserve)
{
    static const char DIGITS[] = "0123456789abcdef";
    unsigned length = TextLength(line);
    for (; *text != 0; ++text) {
        Unit unit = *text;
        bool control = IsLineControl(unit);
        unsigned need = control ? (unit > 0xFF ? 6 : 4) : IsHighSurrogate(unit) ? 2 : 1;
        if (length + need + reserve + 1 > capacity)
            break;
        if (!control) {
            line[length++] = unit;
            if (need == 2 && text[1] != 0)
                line[length++] = *++text;
            continue;
        }
        line[length++] = '\\';
        line[length++] = unit > 0xFF ? 'u' : 'x';
        for (int shift = (int)(need - 3) * 4; shift >= 0; shift -= 4)
            line[length++] = (Unit)DIGITS[(unit >> shift) & 0xF];
    }
    line[length] = 0;
}

// An ASCII event, unit by unit.
static void AppendEvent(Unit* line, unsigned capacity, const char* event)
{
    Unit unit[2] = { 0, 0 };
    for (; *event != 0; ++event) {
        unit[0] = (Unit)(unsigned char)*event;
        AppendCut(line, capacity, unit, 2);
    }
}

void ComposeLogLine(Unit* line, unsigned capacity, const LogTime* time, unsigned processId,
                    const char* event, const Unit* detail)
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
    AppendEvent(line, capacity, event);
    if (detail != 0) {
        AppendCut(line, capacity, U16(": "), 2);
        AppendCut(line, capacity, detail, 2);
    }
    AppendText(line, capacity, LINE_END);
}

bool BeginsAsLog(const char* bytes, unsigned count)
{
    if (count < LOG_LINE_START_LENGTH)
        return false;
    for (unsigned i = 0; i < LOG_LINE_START_LENGTH; ++i) {
        bool digit = bytes[i] >= '0' && bytes[i] <= '9';
        if (LOG_LINE_START[i] == 'd' ? !digit : bytes[i] != LOG_LINE_START[i])
            return false;
    }
    return true;
}

LogFileVerdict JudgeLogFile(bool privileged, bool reparsePoint, unsigned links, bool diskFile,
                            bool writersTrusted, bool madeForIt)
{
    if (!privileged)
        return LOG_FILE_USABLE;
    if (!diskFile)
        return LOG_FILE_NO_DISK_FILE;
    if (reparsePoint)
        return LOG_FILE_LINK;
    if (links > 1)
        return LOG_FILE_SECOND_NAME;
    if (!writersTrusted)
        return LOG_FILE_FOREIGN;
    return madeForIt ? LOG_FILE_USABLE : LOG_FILE_NOT_A_LOG;
}

bool DropLogQuotes(Unit* name)
{
    unsigned length = TextLength(name);
    if (length >= 2 && name[0] == '"' && name[length - 1] == '"') {
        for (unsigned i = 0; i + 2 < length; ++i)
            name[i] = name[i + 1];
        name[length - 2] = 0;
    }
    return name[0] != 0;
}
