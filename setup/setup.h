// setup's routines that talk to the system, one file each.
#pragma once
#include <windows.h>

int SetupMain(HINSTANCE instance, HINSTANCE previous, wchar_t* tail, int showCommand);
void OpenWithShell(const wchar_t* target);
int RunInstaller(const wchar_t* tail);
void ProcessDeleteList();
void HandOffRemoval();
void RunRemovalWorker(wchar_t* tail);

// Starts a program that inherits this process's inheritable handles, its
// environment and its current folder; false when the system refuses.
bool StartProcess(const wchar_t* application, wchar_t* commandLine, DWORD flags,
                  PROCESS_INFORMATION* process);
void CloseProcessHandles(PROCESS_INFORMATION* process);

// The running program's full path; false when it does not fit.
bool FetchProgramPath(wchar_t* path);
// The temporary folder with its trailing backslash; false when unknown or
// too long for a path buffer.
bool FetchTempFolder(wchar_t* folder);
