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

// Where the removal copy was made, and how it started.
struct CopyPlace {
    wchar_t path[PATH_CAPACITY];  // the copy's file; empty when none was made
    bool keptInJob;               // the caller's job refused to let it leave
    bool inSystemsOwnFolder;      // in the temporary folder only SYSTEM may write
};

// When the copy had to stay in the caller's job, which may end it the
// moment setup ends, setup takes itself out of its package before it ends:
// it moves its running file beside the copy, where the copy deletes it if
// it lives on, and removes its emptied folders itself. Where the file
// cannot be moved, setup stays and says so. Nothing else is marked for
// deletion at the next restart, and the moved file only in SYSTEM's own
// temporary folder. program: the identity of setup's own file, read at its
// start (OpenOwnFile); it moves only from setup's own name and only while
// the handle that moves it is open on that very file: a file put at that
// name since stays where it is.
void LeaveThePackage(const wchar_t* programPath, const FileId* program, const CopyPlace* copy);

// Clears the empty folder trees inside setup's folder, removes the folder
// once it holds nothing, then its parent when that holds nothing either,
// as the copy does once setup's file is gone; programPath is cut in place.
void RemoveEmptiedFolders(wchar_t* programPath);
