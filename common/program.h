// What each program supplies to the shared start-up and message box.
#pragma once
#include <windows.h>

// The program's own main routine; its result becomes the exit code.
int ProgramMain(HINSTANCE instance, HINSTANCE previous, wchar_t* tail, int showCommand);

// The fixed caption of the program's message boxes.
extern const wchar_t PROGRAM_CAPTION[];
