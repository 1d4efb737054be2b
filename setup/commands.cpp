#include "commands.h"
#include "../common/text.h"

SetupCommand ChooseSetupCommand(const char* tail)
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

const char* FindCommandRest(const char* tail)
{
    if (tail[0] == 0)
        return tail;
    return tail + 1;
}

void ComposeOpenFailureText(char* text, unsigned capacity, const char* rest)
{
    static const char OPENING[] = "Error running ShellExecute(";
    static const char CLOSING[] = ")";
    CopyText(text, capacity, OPENING);
    unsigned start = TextLength(text);
    // Leave room for the closing parenthesis and the NUL.
    unsigned room = capacity - start - (sizeof CLOSING - 1) - 1;
    unsigned length = 0;
    while (rest[length] != 0 && length < room) {
        text[start + length] = rest[length];
        ++length;
    }
    text[start + length] = 0;
    AppendText(text, capacity, CLOSING);
}
