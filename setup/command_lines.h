// The command lines of the engine that setup runs.
#pragma once
#include "../common/text.h"

const unsigned INSTALL_COMMAND_CAPACITY = 520;

// "run.exe --install " and the rest of an install tail, or
// "run.exe --uninstall" for "-". False when the rest does not fit.
bool ComposeEngineCommand(Unit* command, unsigned capacity, const Unit* tail);

// The engine's arguments within its command line: what follows the program
// name and its blank, as the shell takes them when it starts the engine
// with administrator rights.
const Unit* FindEngineParameters(const Unit* command);
