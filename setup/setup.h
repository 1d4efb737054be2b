// setup's routines that talk to the system, one file each.
#pragma once
#include <windows.h>

int SetupMain(HINSTANCE instance, HINSTANCE previous, char* tail, int showCommand);
void OpenWithShell(const char* target);
int RunInstaller(const char* tail);
void ProcessDeleteList();
void HandOffRemoval();
void RunRemovalWorker(char* tail);

// Starts a program that inherits this process's inheritable handles, its
// environment and its current folder; false when the system refuses.
bool StartProcess(const char* application, char* commandLine, DWORD flags,
                  PROCESS_INFORMATION* process);
void CloseProcessHandles(PROCESS_INFORMATION* process);

// The running program's full path; false when it does not fit.
bool FetchProgramPath(char* path);
// The temporary folder with its trailing backslash; false when unknown or
// too long for a path buffer.
bool FetchTempFolder(char* folder);
