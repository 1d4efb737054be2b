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

