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

// In a job that ends every process with setup and lets none leave, the copy
// cannot outlive setup's caller. An elevated or SYSTEM setup marks its file,
// and its folder if it may go, for removal at the next restart, through the
// same checks as any privileged delete; a plain setup logs that it stays.
// copyKeptInJob: the job refused to let the copy leave it.
void ProvideForClosingJob(const wchar_t* programPath, bool copyKeptInJob);
