#include "commands.h"

void ReadFirstArgument(Unit* tail)
{
    if (tail[0] != '"')
        return;
    Unit* to = tail;
    const Unit* from = tail + 1;
    for (;;) {
        unsigned backslashes = 0;
        while (from[backslashes] == '\\')
            ++backslashes;
        // Before a quote, two backslashes stand for one, and one left over
        // makes the quote a letter; elsewhere they are letters.
        bool beforeQuote = from[backslashes] == '"';
        for (unsigned i = beforeQuote ? backslashes / 2 : backslashes; i > 0; --i)
            *to++ = '\\';
        from += backslashes;
        if (*from == 0)
            break;
        bool quote = beforeQuote && backslashes % 2 == 0;
        if (quote && from[1] == '"') {
            ++from;  // two in a row stand for one
        } else if (quote && (from[1] == 0 || from[1] == ' ' || from[1] == '\t')) {
            ++from;  // the argument's end
            break;
        }
        *to++ = *from++;
    }
    while ((*to++ = *from++) != 0) {
    }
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

