// What the run at the top of setup offers: its main routine, its commands,
// and the removal copy it starts and arms.
#pragma once
#include <windows.h>
#include "removal/removal.h"

int SetupMain(HINSTANCE instance, HINSTANCE previous, wchar_t* tail, int showCommand);
void OpenWithShell(const wchar_t* target);
int RunInstaller(const wchar_t* tail);

// Makes and starts the copy that removes setup once it has ended, while the
// engine runs. The copy also holds the list lock (0: none) until the engine
// has ended, so that a setup killed meanwhile keeps others from the list
// the engine has yet to write. Returns the event that arms it, or 0 when no
// copy runs.
// own: setup's own file (OpenOwnFile), which the copy is made of; 0: no
// copy is made. program: its identity, read from own at setup's start,
// which the copy is told and deletes by. copy says where it was made, and
// whether the caller's job refused to let it leave.
HANDLE StartRemovalCopy(const wchar_t* programPath, HANDLE own, const FileId* program,
                        HANDLE engine, HANDLE lock, CopyPlace* copy);
// Lets the copy remove setup and its folders once setup has ended: called
// only after a successful run, just before setup ends. A setup that ends
// any other way, killed even, leaves its copy unarmed, and the copy then
// removes nothing.
void ArmRemovalCopy(HANDLE armed);
