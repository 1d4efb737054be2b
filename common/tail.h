// Reading a program's own command line without a C run-time.
#pragma once
#include "text.h"

// SW_SHOWDEFAULT: what a program is told when its starter chose no show state.
const int SHOW_DEFAULT = 10;
// STARTF_USESHOWWINDOW in the start-up record's flags.
const unsigned long USES_SHOW_WINDOW = 0x1;

// The text behind the program's own name and the blanks after it. It points
// into the given line, which the caller may then cut in place.
Unit* FindCommandLineTail(Unit* commandLine);

// The show state handed to the main routine.
int ChooseShowCommand(unsigned long startupFlags, unsigned short showWindow);
