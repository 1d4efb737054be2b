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
void HandOffRemoval();
int RunRemovalWorker(wchar_t* tail);

// Starts a program that inherits this process's inheritable handles, its
// environment and its current folder; false when the system refuses.
bool StartProcess(const wchar_t* application, wchar_t* commandLine, DWORD flags,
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
