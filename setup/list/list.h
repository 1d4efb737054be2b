// What the list room offers the run: where the engine's delete lists lie,
// the lock two setups take turns with, the stale lists cleared before the
// engine starts, and the pass that honours the fresh ones.
#pragma once
#include "../system/system.h"

// The temporary folders where the engine may leave its list, in the order
// they are read, each with its trailing backslash.
const unsigned LIST_FOLDERS_CAPACITY = 2;
struct ListPlaces {
    wchar_t folders[LIST_FOLDERS_CAPACITY][PATH_CAPACITY];
    unsigned count;
};
// Lists found before the engine started that could not be removed: they
// are never honoured afterwards, whatever their names then.
struct StaleLists {
    FileId ids[LIST_FOLDERS_CAPACITY];
    unsigned count;
};
// False when no temporary folder can be named.
bool FindListPlaces(ListPlaces* places);
// Keeps other setups that use the same temporary folder from acting on
// this run's list, from before the stale lists go until this run's lists
// are done; waits while another package's setup holds it.
enum ListLockOutcome {
    LIST_LOCK_TAKEN,    // *lock holds it
    LIST_LOCK_NONE,     // setup goes on without it: it cannot be had safely
    LIST_LOCK_NESTED,   // the holder started this setup, through any number of steps
    LIST_LOCK_BUSY,     // the same package runs already, or the wait's bound passed
};
ListLockOutcome TakeListLock(const ListPlaces* places, const wchar_t* programPath, HANDLE* lock);
void ReleaseListLock(HANDLE lock);
// A setup started by the holder shares its temporary folder: the list the
// outer engine may have written already is set aside under a name of this
// process's own before the inner engine starts, and put back once this
// setup is done with its own list. What the inner engine leaves there is
// removed first: after a nested setup the folder holds exactly what the
// outer engine wrote, or nothing.
void SetAsideOuterLists(const ListPlaces* places);
void PutBackOuterLists(const ListPlaces* places);
// Removes lists left before the engine starts.
void RemoveStaleDeleteLists(const ListPlaces* places, StaleLists* stale);
// Deletes what the engine's lists name, then the lists, if they may be
// honoured. setup's own file and the lists themselves are passed over.
// engineElevated: the engine ran through the consent prompt, and may list
// files setup itself may not delete. engine: its process, still open, whose
// view of the system folder the lines are read in.
void ProcessDeleteLists(const wchar_t* programPath, const ListPlaces* places,
                        const StaleLists* stale, bool engineElevated, HANDLE engine);
