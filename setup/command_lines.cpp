#include "command_lines.h"
#include "commands.h"

bool ComposeEngineCommand(Unit* command, unsigned capacity, const Unit* tail)
{
    if (tail[0] == '-')
        return CopyText(command, capacity, U16("run.exe --uninstall"));
    // The blank behind --install stays even without a rest: the engine has
    // always been started that way.
    return CopyText(command, capacity, U16("run.exe --install "))
        && AppendText(command, capacity, FindCommandRest(tail));
}

const Unit* FindEngineParameters(const Unit* command)
{
    while (*command != 0 && *command != ' ')
        ++command;
    return *command == ' ' ? command + 1 : command;
}
