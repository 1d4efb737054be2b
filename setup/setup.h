// setup's routines that talk to the system, one file each.
#pragma once
#include <windows.h>
#include "list/list_rules.h"

// Which file a handle is open on, whatever name led to it.
struct FileId {
    DWORD volume;
    DWORD indexHigh;
    DWORD indexLow;
};
void ReadFileId(const BY_HANDLE_FILE_INFORMATION* file, FileId* id);
// True when the file is one of count identities.
bool IsOneOf(const BY_HANDLE_FILE_INFORMATION* file, const FileId* ids, unsigned count);
// Reads which file a path names (the entry itself, a link not followed);
// false when it cannot.
bool IdentifyFile(const wchar_t* path, BY_HANDLE_FILE_INFORMATION* file);

int SetupMain(HINSTANCE instance, HINSTANCE previous, wchar_t* tail, int showCommand);
void OpenWithShell(const wchar_t* target);
int RunInstaller(const wchar_t* tail);
// Removes a list left before the engine starts. True when one stays,
// with its identity in stale: that file is never honoured afterwards.
bool RemoveStaleDeleteList(FileId* stale);
// Deletes what the engine's list names, then the list, if it may be
// honoured. setup's own file and the list itself are passed over.
void ProcessDeleteList(const wchar_t* programPath, const FileId* stale);
// Whether the list open on this handle may be honoured, and if not, why:
// it must have one name and be no link, not be the stale list (stale may be
// 0), and be such that nobody outside the accounts setup trusts could have
// written it.
ListVerdict JudgeOpenList(HANDLE list, const BY_HANDLE_FILE_INFORMATION* file,
                          const FileId* stale);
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

// Appends "<time> [<process>] <event>: <detail>" to the file SETUP_LOG
// names, if it names one; detail may be 0.
void Log(const wchar_t* event, const wchar_t* detail);
// The same with a decimal number, or with "LastError(<code>)", as detail.
void LogNumber(const wchar_t* event, int number);
void LogError(const wchar_t* event, DWORD error);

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

enum RemovalResult {
    REMOVAL_DONE,
    REMOVAL_NOT_FOUND,
    REMOVAL_IN_USE,     // still, when the deadline had passed
    REMOVAL_FOLDER,     // a folder, a folder link or a junction: left alone
    REMOVAL_KEPT,       // one of the files not to be deleted
    REMOVAL_FAILED,
};

// Deletes a file through the handle it is open on, its read-only mark
// cleared first and put back when the delete is refused.
bool DeleteOpenFile(HANDLE file, DWORD attributes);
// Opens the path's own entry (a link itself, never what it points to) and
// deletes it through that handle, unless it is a folder or one of the kept
// files. Retries, opening the path anew, while the system answers "in use"
// or "access denied", until the deadline (a GetTickCount value) has passed.
RemovalResult DeleteFileUntil(const wchar_t* path, DWORD deadline, const FileId* kept,
                              unsigned keptCount);
// "deleted: <path>", "not found: <path>" and so on.
void LogRemoval(RemovalResult result, const wchar_t* path);

// The running program's full path; false when it does not fit.
bool FetchProgramPath(wchar_t* path);
// The temporary folder with its trailing backslash; false when unknown or
// too long for a path buffer.
bool FetchTempFolder(wchar_t* folder);
// The same from GetTempPath2W: for SYSTEM a folder only SYSTEM may write
// (C:\Windows\SystemTemp), for everyone else the usual one. False also on
// systems without that call.
bool FetchPrivateTempFolder(wchar_t* folder);
