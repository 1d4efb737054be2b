// What the list room offers the run: where the engine's delete lists lie,
// the lock two setups take turns with, the stale lists cleared before the
// engine starts, and the pass that honours the fresh ones.
#pragma once
#include "../system/system.h"

// The temporary folders where the engine may leave its list, in the order
// they are read, each with its trailing backslash: the ones the system
// names, and where one lies within System32, its twin a 32-bit engine
// writes to. views says which engines write to each. setup reads all of
// them in one view: as they are (an x86 setup on a 64-bit system with the
// system's redirection off).
const unsigned LIST_NAMED_CAPACITY = 2;
const unsigned LIST_FOLDERS_CAPACITY = 2 * LIST_NAMED_CAPACITY;
struct ListPlaces {
    wchar_t folders[LIST_FOLDERS_CAPACITY][PATH_CAPACITY];
    unsigned char views[LIST_FOLDERS_CAPACITY];
    unsigned count;
};
bool IsSixtyFourBitSystem();
// An x86 setup on a 64-bit system sees the system folders as they are only
// with the system's redirection off for its thread, and does all the list
// room's work so, from finding the folders to the list pass, so that the
// stale pass, the lock and the list pass see one folder under one name.
// Nothing may load a library meanwhile: the system's 32-bit libraries are
// found only through the redirection.
struct NativeView {
    bool entered;
    void* state;
};
void EnterNativeView(NativeView* view);
void LeaveNativeView(NativeView* view);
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
// Which files were set aside, by what they are.
struct SideLists {
    FileId ids[LIST_FOLDERS_CAPACITY];
    bool set[LIST_FOLDERS_CAPACITY];
    bool stuck[LIST_FOLDERS_CAPACITY];  // an outer list there could not be set aside
};
void SetAsideOuterLists(const ListPlaces* places, SideLists* side);
// The folders this nested setup's stale pass and list pass may read: those
// whose outer list, if any, was set aside. Where it is stuck at the list's
// name, this setup would take the outer engine's list for its own engine's
// and delete it with the outer package's files still in place.
void LeaveOutStuckFolders(const ListPlaces* places, const SideLists* side, ListPlaces* passes);
void PutBackOuterLists(const ListPlaces* places, const SideLists* side);
// Removes lists left before the engine starts, and an empty folder at the
// list's name. A setup that holds the lock (ownsLock) also removes the side
// lists that nested setups killed before they put an outer list back left:
// no other run is under way then.
void RemoveStaleDeleteLists(const ListPlaces* places, bool ownsLock, StaleLists* stale);
// Deletes what the engine's lists name, then the lists, if they may be
// honoured. setup's own file (program, its identity as setup read it at its
// start) and the lists themselves are passed over.
// engineElevated: the engine ran through the consent prompt, and may list
// files setup itself may not delete. engine: its process, still open, whose
// view of the system folder the lines are read in.
void ProcessDeleteLists(const wchar_t* programPath, const FileId* program,
                        const ListPlaces* places, const StaleLists* stale, bool engineElevated,
                        HANDLE engine);
