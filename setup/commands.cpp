#include "commands.h"

void DropFirstQuotes(Unit* tail)
{
    if (tail[0] != '"')
        return;
    Unit* to = tail;
    bool closed = false;
    for (const Unit* from = tail + 1; *from != 0; ++from) {
        if (*from == '"' && !closed) {
            closed = true;
            continue;
        }
        *to++ = *from;
    }
    *to = 0;
}

SetupCommand ChooseSetupCommand(const Unit* tail)
{
    switch (tail[0]) {
    case 0:
    case '+':
        return COMMAND_INSTALL;
    case '-':
        return COMMAND_UNINSTALL;
    case '%':
        return COMMAND_OPEN;
    case '=':
        return COMMAND_MESSAGE;
    default:
        return COMMAND_REMOVE;
    }
}

const Unit* FindCommandRest(const Unit* tail)
{
    if (tail[0] == 0)
        return tail;
    return tail + 1;
}

void ComposeOpenFailureText(Unit* text, unsigned capacity, const Unit* rest)
{
    static const Unit OPENING[] = U16("Error running ShellExecute(");
    static const Unit CLOSING[] = U16(")");
    CopyText(text, capacity, OPENING);
    unsigned start = TextLength(text);
    // Leave room for the closing parenthesis and the NUL.
    unsigned room = capacity - start - 1 - 1;
    unsigned length = 0;
    while (rest[length] != 0 && length < room) {
        text[start + length] = rest[length];
        ++length;
    }
    // A cut never leaves half of a letter beyond U+FFFF.
    if (rest[length] != 0 && length > 0 && IsHighSurrogate(rest[length - 1]))
        --length;
    text[start + length] = 0;
    AppendText(text, capacity, CLOSING);
}
