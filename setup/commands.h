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
// its first argument is read in place as the system reads one
// (CommandLineToArgvW: backslashes before a quote, a quote escaped by a
// backslash, two quotes in a row). A quote inside it that no blank or tab
// follows is a letter of it, as Windows PowerShell 5.1 leaves the quotes of
// an argument it wraps in quotes. What follows the argument stays as it
// stands.
void ReadFirstArgument(Unit* tail);

SetupCommand ChooseSetupCommand(const Unit* tail);

// The text behind the command character; empty for an empty tail.
const Unit* FindCommandRest(const Unit* tail);

