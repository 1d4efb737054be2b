// setup's routines that talk to the system, one file each.
#pragma once
#include <windows.h>
#include "list/list_rules.h"
#include "system/file_identity.h"

// The identity of what a handle is open on: FileIdInfo where the volume
// gives it, the older 64-bit index otherwise. False when neither is known.
bool ReadFileId(HANDLE file, FileId* id);
// Reads which file or folder a path names (the entry itself, a link not
// followed); false when it cannot.
bool IdentifyPath(const wchar_t* path, FileId* id);
// True when both paths name one file or folder, whatever their spelling
// (short names, drive letters, shares, links); false when either cannot be
// told.
bool IsSameFolderPath(const wchar_t* one, const wchar_t* other);

int SetupMain(HINSTANCE instance, HINSTANCE previous, wchar_t* tail, int showCommand);
void OpenWithShell(const wchar_t* target);
int RunInstaller(const wchar_t* tail);
// The temporary folders where the engine may leave its list, in the order
// they are read, each with its trailing backslash.
const unsigned LIST_FOLDERS_CAPACITY = 2;
struct ListPlaces {
    wchar_t folders[LIST_FOLDERS_CAPACITY][260];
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
// are done; waits while another setup holds it. Returns the lock, or 0
// when setup goes on without one.
HANDLE TakeListLock(const ListPlaces* places);
void ReleaseListLock(HANDLE lock);
// Removes lists left before the engine starts.
void RemoveStaleDeleteLists(const ListPlaces* places, StaleLists* stale);
// Deletes what the engine's lists name, then the lists, if they may be
// honoured. setup's own file and the lists themselves are passed over.
// engineElevated: the engine ran through the consent prompt, and may list
// files setup itself may not delete.
void ProcessDeleteLists(const wchar_t* programPath, const ListPlaces* places,
                        const StaleLists* stale, bool engineElevated);
// Whether the list open on this handle may be honoured, and if not, why:
// it must have one name and be no link, not be a stale list (stale may be
// 0), and be such that nobody outside the accounts setup trusts could have
// written it.
ListVerdict JudgeOpenList(HANDLE list, const BY_HANDLE_FILE_INFORMATION* file,
                          const FileId* id, const StaleLists* stale);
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
const unsigned PROTECTED_CAPACITY = 48;
struct FolderPlan {
    bool removeFolder;  // setup's folder, once it holds nothing
    bool removeParent;  // the folder's parent, once it holds nothing
    // What they were when the plan was made: only that folder is removed.
    FileId folderId;
    FileId parentId;
    // The protected folders that exist, for the sweep of setup's folder.
    FileId protectedIds[PROTECTED_CAPACITY];
    unsigned protectedCount;
};
// Decided while setup still runs, so that nothing of it is left for the
// moment setup has ended.
void PlanFolderRemoval(const wchar_t* programPath, FolderPlan* plan);

// Appends "<time> [<process>] <event>: <detail>" to the file SETUP_LOG
// names, if it names one; detail may be 0. Events are ASCII: half the room
// of UTF-16 texts in the program.
void Log(const char* event, const wchar_t* detail);
// The same with a decimal number, or with "LastError(<code>)", as detail.
void LogNumber(const char* event, int number);
void LogError(const char* event, DWORD error);

// What GetCurrentProcess returns, without importing it: the handle that
// stands for the calling process.
static HANDLE const THIS_PROCESS = (HANDLE)(LONG_PTR)-1;

enum AccountKind { ACCOUNT_PLAIN, ACCOUNT_ELEVATED, ACCOUNT_SYSTEM };
// The account setup runs as; SYSTEM when its token cannot be read.
AccountKind ReadAccountKind();
// Elevated or SYSTEM: asks the system to refuse junctions and mount points
// that no administrator made (Windows 11, Windows 10 22H2 and later), and
// logs its answer.
void EnforceRedirectionTrust();

// Flags for every open of a path that comes from outside: a named pipe's
// server at that path may learn who setup is, but never act as setup.
const DWORD OUTSIDE_PATH = SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION;
// True when setup runs elevated or as SYSTEM and a folder the path passes
// through is a link (a junction, a mount point, a symbolic link), or the
// path's folders cannot be told: a plain user who may make such a folder
// could otherwise lead a privileged delete or write anywhere. Letter case,
// short names and other drive letters for a folder are no links.
bool IsReachedThroughLink(const wchar_t* path);

// SETUP_LOG as one full path, its quotes dropped and a relative name taken
// from the folder setup was started in, put back into the environment so
// that the engine and the copy write to the same file. Called before setup
// changes its current folder.
void PrepareLogName();
// Writes a text to the Application event log, under the source "setup".
void ReportToEventLog(const wchar_t* text, unsigned eventType);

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

// Clears a file's read-only mark, and only that mark.
void ClearReadOnly(const wchar_t* path);

enum RemovalResult {
    REMOVAL_DONE,
    REMOVAL_NOT_FOUND,
    REMOVAL_IN_USE,       // still, when the deadline had passed
    REMOVAL_PENDING,      // marked for deletion, but another program holds its name
    REMOVAL_FOLDER,       // a folder, a folder link or a junction: left alone
    REMOVAL_KEPT,         // one of the files not to be deleted
    REMOVAL_NOT_ELEVATED, // denied to setup, listed by an engine that ran elevated
    REMOVAL_LINKED,       // reached through a link, setup being privileged
    REMOVAL_FAILED,
};

// What became of a file, and the system's error code when it stays.
struct RemovalOutcome {
    RemovalResult result;
    DWORD error;
};

// A log event with an error code behind it.
const unsigned EVENT_CAPACITY = 96;
const unsigned FAILURE_CODE_CAPACITY = 32;

// Deletes a file or an empty folder through the handle it is open on. Its
// read-only mark is left alone where the system can delete without clearing
// it; otherwise it is cleared, and put back when the delete is refused or
// the file keeps other names.
struct Refusal {
    DWORD error;
    ULONG status;  // the status underneath, where the system tells it
};
bool DeleteOpenFile(HANDLE file, DWORD attributes, DWORD links, Refusal* refusal);
// Opens the path's own entry (a link itself, never what it points to) and
// deletes it through that handle, unless it is a folder or one of the kept
// files. Retries, opening the path anew, until the deadline (a GetTickCount
// value) has passed, while the refusal may pass (a lock, a pending delete,
// a program still running) and while a delete is pending because another
// program holds the name.
void DeleteFileUntil(const wchar_t* path, DWORD deadline, const FileId* kept, unsigned keptCount,
                     RemovalOutcome* outcome);
// "deleted: <path>", "not found: <path>", "not deleted, LastError(...)" and
// so on.
void LogRemoval(const RemovalOutcome* outcome, const wchar_t* path);

// The running program's full path; false when it does not fit.
bool FetchProgramPath(wchar_t* path);
// The temporary folder with its trailing backslash; false when unknown or
// too long for a path buffer.
bool FetchTempFolder(wchar_t* folder);
// The same from GetTempPath2W: for SYSTEM a folder only SYSTEM may write
// (C:\Windows\SystemTemp), for everyone else the usual one. False also on
// systems without that call.
bool FetchPrivateTempFolder(wchar_t* folder);
