// The command lines setup writes and reads: the engine's, and the hand-off
// to the temporary copy that removes setup once it has ended.
#pragma once
#include "../common/text.h"

const unsigned INSTALL_COMMAND_CAPACITY = 520;
const unsigned HANDOFF_COMMAND_CAPACITY = 512;
const unsigned PATH_CAPACITY = 260;

// "run.exe --install " and the rest of an install tail, or
// "run.exe --uninstall" for "-". False when the rest does not fit.
bool ComposeEngineCommand(Unit* command, unsigned capacity, const Unit* tail);

// What the copy is handed: three handles it inherits, by their values, and
// the path of the setup it removes.
struct HandOff {
    int processHandle;  // setup's process, to wait on
    int armedHandle;    // an event setup sets once its run has succeeded
    int fileHandle;     // the delete-on-close mark of the copy's own file
    Unit* programPath;  // cut in place out of the tail
};

// "\"<copy path>\" <process> <armed> <file> \"<program path>\"". The copy's
// path is quoted so that a temporary folder holding a blank still yields the
// first handle number as the copy's first argument. False when it does not
// fit.
bool ComposeHandOffCommand(Unit* command, unsigned capacity, const Unit* copyPath,
                           const HandOff* handOff);

// The engine's arguments within its command line: what follows the program
// name and its blank, as the shell takes them when it starts the engine
// with administrator rights.
const Unit* FindEngineParameters(const Unit* command);

// Reads "<process> <armed> <file> \"<program path>\"" and cuts the tail in
// place. False for anything else: a number that is no handle, no single
// blank after each number, a missing quote, an empty path, a path without a
// backslash or one too long for a path buffer.
bool ReadHandOffTail(Unit* tail, HandOff* handOff);

// A signed decimal after blanks, line feeds and tabs; wraps on overflow,
// gives 0 without digits and stops at the first other character.
int ParseDecimal(const Unit* text);
