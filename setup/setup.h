// setup's routines that talk to the system, one file each.
#pragma once
#include <windows.h>

int SetupMain(HINSTANCE instance, HINSTANCE previous, wchar_t* tail, int showCommand);
void OpenWithShell(const wchar_t* target);
int RunInstaller(const wchar_t* tail);
void RemoveStaleDeleteList();
void ProcessDeleteList();
// True for a delete list, open for reading, that this run may honour: a
// single name, and an owner setup trusts (or a volume that keeps none).
bool IsListTrusted(HANDLE list);
// Makes and starts the copy that removes setup once it has ended, while the
// engine runs. Returns the event that arms it, or 0 when no copy runs.
HANDLE StartRemovalCopy(const wchar_t* programPath);
// Lets the copy remove setup and its folders once setup has ended: called
// only after a successful run, just before setup ends. A setup that ends
// any other way, killed even, leaves its copy unarmed, and the copy then
// removes nothing.
void ArmRemovalCopy(HANDLE armed);
int RunRemovalWorker(wchar_t* tail);

// What the removal copy may take away besides setup's file. A root, a
// mount point, the temporary folders and the folders the system names for
// the account and the machine (Downloads, the Desktop, Program Files, ...)
// are never its to remove, however empty.
struct FolderPlan {
    bool removeFolder;  // setup's folder, once it holds nothing
    bool removeParent;  // the folder's parent, once it holds nothing
};
// Decided while setup still runs, so that nothing of it is left for the
// moment setup has ended.
void PlanFolderRemoval(const wchar_t* programPath, FolderPlan* plan);

// A function of a system library, loaded from the system folder only when a
// path needs it; 0 when the library or the function cannot be had.
void* LoadSystemCall(const wchar_t* library, const char* name);

// Starts a program that inherits this process's inheritable handles, its
// environment and its current folder; false when the system refuses.
bool StartProcess(const wchar_t* application, wchar_t* commandLine, DWORD flags,
                  PROCESS_INFORMATION* process);
// Starts a program that inherits exactly the given handles, with the given
// current folder (0: this process's) and no busy cursor.
bool StartProcessWithHandles(const wchar_t* application, wchar_t* commandLine,
                             const wchar_t* folder, DWORD flags, HANDLE* handles, unsigned count,
                             PROCESS_INFORMATION* process);
void CloseProcessHandles(PROCESS_INFORMATION* process);

// Clears a file's or folder's read-only mark, and only that mark. Returns
// the attributes it had, or INVALID_FILE_ATTRIBUTES for no such path.
DWORD ClearReadOnly(const wchar_t* path);
// Deletes a file, its read-only mark cleared first, retrying while the
// system answers "in use" or "access denied" until the deadline (a
// GetTickCount value) has passed. A folder is never deleted here.
bool DeleteFileUntil(const wchar_t* path, DWORD deadline);

// The running program's full path; false when it does not fit.
bool FetchProgramPath(wchar_t* path);
// The temporary folder with its trailing backslash; false when unknown or
// too long for a path buffer.
bool FetchTempFolder(wchar_t* folder);
