#include "handoff_lines.h"

bool ComposeHandOffCommand(Unit* command, unsigned capacity, const Unit* copyPath,
                           const HandOff* handOff)
{
    return CopyText(command, capacity, U16("\""))
        && AppendText(command, capacity, copyPath)
        && AppendText(command, capacity, U16("\" "))
        && AppendDecimal(command, capacity, handOff->processHandle)
        && AppendText(command, capacity, U16(" "))
        && AppendDecimal(command, capacity, handOff->armedHandle)
        && AppendText(command, capacity, U16(" "))
        && AppendDecimal(command, capacity, handOff->fileHandle)
        && AppendText(command, capacity, U16(" \""))
        && AppendText(command, capacity, handOff->programPath)
        && AppendText(command, capacity, U16("\""));
}

static Unit* FindCharacter(Unit* text, Unit wanted)
{
    while (*text != 0 && *text != wanted)
        ++text;
    return *text == wanted ? text : 0;
}

// Reads one handle number and cuts it off at the blank behind it; returns
// what follows the blank, or 0. Handles are positive; -1 and -2 name the
// calling process and thread, and waiting on either would never end.
static Unit* ReadHandle(Unit* text, int* handle)
{
    Unit* blank = FindCharacter(text, ' ');
    if (blank == 0)
        return 0;
    *blank = 0;
    *handle = ParseDecimal(text);
    return *handle > 0 ? blank + 1 : 0;
}

bool ReadHandOffTail(Unit* tail, HandOff* handOff)
{
    Unit* rest = ReadHandle(tail, &handOff->processHandle);
    if (rest != 0)
        rest = ReadHandle(rest, &handOff->armedHandle);
    if (rest != 0)
        rest = ReadHandle(rest, &handOff->fileHandle);
    // One handle in two roles would let the launcher's end count as armed.
    if (rest == 0 || rest[0] != '"' || handOff->armedHandle == handOff->processHandle
        || handOff->fileHandle == handOff->processHandle
        || handOff->fileHandle == handOff->armedHandle)
        return false;
    Unit* path = rest + 1;
    Unit* closing = FindCharacter(path, '"');
    if (closing == 0)
        return false;
    *closing = 0;
    if (path[0] == 0 || FindCharacter(path, '\\') == 0)
        return false;
    if (TextLength(path) >= PATH_CAPACITY)
        return false;
    handOff->programPath = path;
    return true;
}
