// setup's command table: its single argument is read by its first character.
#pragma once
#include "../common/text.h"

enum SetupCommand {
    COMMAND_INSTALL,    // empty, or "+" and the engine's extra arguments
    COMMAND_UNINSTALL,  // "-"; the rest is ignored
    COMMAND_OPEN,       // "%" and what the shell should open
    COMMAND_MESSAGE,    // "=" and the text to show
    COMMAND_REMOVE      // anything else: the hand-off to the removal worker
};

// Deployment tools and PowerShell quote an argument that holds a blank, and
// some pass "" for an empty one: when the tail begins with a double quote,
// that quote and the next one are dropped, in place. Nothing else changes.
void DropFirstQuotes(Unit* tail);

SetupCommand ChooseSetupCommand(const Unit* tail);

// The text behind the command character; empty for an empty tail.
const Unit* FindCommandRest(const Unit* tail);

