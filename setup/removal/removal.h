// What the removal room offers the run: the worker that the hand-off starts,
// the hand-off's command line, and the cut of setup's path to its folder.
#pragma once
#include "../system/system.h"
#include "folder_paths.h"
#include "handoff_lines.h"

// The copy's work: reads the hand-off tail, waits for setup to end, and
// removes it and its emptied folders if setup armed it. Returns
// ERROR_INVALID_PARAMETER for a tail that is no hand-off, 0 otherwise.
int RunRemovalWorker(wchar_t* tail);
