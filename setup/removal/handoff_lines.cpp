#include <stddef.h>
#include "handoff_lines.h"

// The identity is written and read as the bytes of the record's first two
// fields, which lie one after the other.
static_assert(offsetof(FileId, index) == sizeof(unsigned long long)
                  && offsetof(FileId, index) + 16 == IDENTITY_BYTES,
              "a file identity's serial and ID are not contiguous");

bool ComposeHandOffCommand(Unit* command, unsigned capacity, const Unit* copyPath,
                           const HandOff* handOff)
{
    const int handles[] = { handOff->processHandle, handOff->armedHandle, handOff->fileHandle,
                            handOff->engineHandle, handOff->lockHandle };
    if (!CopyText(command, capacity, U16("\""))
        || !AppendText(command, capacity, copyPath)
        || !AppendText(command, capacity, U16("\"")))
        return false;
    for (int handle : handles)
        if (!AppendText(command, capacity, U16(" ")) || !AppendDecimal(command, capacity, handle))
            return false;
    if (!AppendText(command, capacity, U16(" ")))
        return false;
    // The serial and the ID lie one after the other in the record; setup and
    // its copy are the same program on the same machine.
    const unsigned char* bytes = (const unsigned char*)&handOff->program;
    for (unsigned i = 0; i < IDENTITY_BYTES; ++i)
        if (!AppendHexadecimal(command, capacity, bytes[i], 2))
            return false;
    return AppendText(command, capacity, U16(" \""))
        && AppendText(command, capacity, handOff->programPath)
        && AppendText(command, capacity, U16("\""));
}

bool ComposeCopyPath(Unit* path, unsigned capacity, const Unit* folder, unsigned number)
{
    return CopyText(path, capacity, folder) && AppendText(path, capacity, U16("Del"))
        && AppendHexadecimal(path, capacity, number, 4) && AppendText(path, capacity, U16(".tmp"));
}

bool ComposeMovedSetupPath(Unit* moved, unsigned capacity, const Unit* copyPath)
{
    const Unit* ending = U16(".tmp");
    unsigned length = TextLength(copyPath);
    if (length < 4 || !IsSameText(copyPath + length - 4, ending) || !CopyText(moved, capacity, copyPath))
        return false;
    moved[length - 4] = 0;
    return AppendText(moved, capacity, U16("-setup.tmp"));
}

static Unit* FindCharacter(Unit* text, Unit wanted)
{
    while (*text != 0 && *text != wanted)
        ++text;
    return *text == wanted ? text : 0;
}

// Reads one handle number and cuts it off at the blank behind it; returns
// what follows the blank, or 0. -1 and -2 name the calling process and
// thread, and waiting on either would never end.
static Unit* ReadHandle(Unit* text, int* handle)
{
    Unit* blank = FindCharacter(text, ' ');
    if (blank == 0)
        return 0;
    *blank = 0;
    *handle = ParseDecimal(text);
    return *handle >= 0 ? blank + 1 : 0;
}

static int ReadHexadecimalDigit(Unit unit)
{
    if (unit >= '0' && unit <= '9')
        return unit - '0';
    if (unit >= 'a' && unit <= 'f')
        return unit - 'a' + 10;
    return -1;
}

// Reads the identity's digits and the blank behind them; returns what
// follows the blank, or 0.
static Unit* ReadIdentity(Unit* text, FileId* id)
{
    unsigned char* bytes = (unsigned char*)id;
    // Digit by digit: a tail that ends early stops at its end.
    for (unsigned i = 0; i < IDENTITY_DIGITS; ++i) {
        int digit = ReadHexadecimalDigit(text[i]);
        if (digit < 0)
            return 0;
        bytes[i / 2] = (unsigned char)((i % 2 != 0 ? bytes[i / 2] * 16 : 0) + digit);
    }
    id->number = 0;
    return text[IDENTITY_DIGITS] == ' ' ? text + IDENTITY_DIGITS + 1 : 0;
}

// Every handle but the lock is there, and no handle has two roles: one that
// did would let the launcher's end count as armed.
static bool AreDistinctHandles(const int* handles, unsigned count)
{
    for (unsigned i = 0; i < count; ++i) {
        if (handles[i] == 0 && i + 1 < count)
            return false;
        for (unsigned j = 0; j < i; ++j)
            if (handles[i] != 0 && handles[i] == handles[j])
                return false;
    }
    return true;
}

bool ReadHandOffTail(Unit* tail, HandOff* handOff)
{
    const unsigned count = 5;
    int handles[count];
    Unit* rest = tail;
    for (unsigned i = 0; i < count && rest != 0; ++i)
        rest = ReadHandle(rest, &handles[i]);
    if (rest != 0)
        rest = ReadIdentity(rest, &handOff->program);
    if (rest == 0 || rest[0] != '"' || !AreDistinctHandles(handles, count))
        return false;
    handOff->processHandle = handles[0];
    handOff->armedHandle = handles[1];
    handOff->fileHandle = handles[2];
    handOff->engineHandle = handles[3];
    handOff->lockHandle = handles[4];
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
