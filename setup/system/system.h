// What the system room offers the run, the list and the removal: files
// deleted through one handle, file identities and the link walk, the
// account, the log, boxes in the user's language, process starts, system paths and calls loaded on
// demand. It stands on common/ and the shared sizes alone.
#pragma once
#include <windows.h>
#include "../limits.h"
#include "box_texts.h"
#include "file_identity.h"
#include "system_rules.h"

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

// Who owns a file and who may change it, read from the handle open on it,
// with the accounts setup trusts: SYSTEM, the Administrators, and setup's
// own token user and default owner. The answers live in the record.
// An owner and an access list of a few entries; a descriptor that does not
// fit reads as unread. A token's answer is a pointer and one SID.
const unsigned DESCRIPTOR_CAPACITY = 1024;
const unsigned TOKEN_ANSWER_CAPACITY = 128;
struct FileWriters {
    DWORD descriptor[DESCRIPTOR_CAPACITY / sizeof(DWORD)];
    void* user[TOKEN_ANSWER_CAPACITY / sizeof(void*)];
    void* owner[TOKEN_ANSWER_CAPACITY / sizeof(void*)];
    TrustedSids trusted;
    bool privileged;        // setup runs elevated or as SYSTEM
    bool keepsAccessLists;  // the volume keeps owners and access lists (not FAT)
    bool accessListRead;
    const unsigned char* fileOwner;  // 0 when it could not be read
    const unsigned char* acl;        // 0: a missing (NULL) access list
};
void ReadFileWriters(HANDLE file, FileWriters* writers);

// Every sharing: an open that keeps no one else out.
const DWORD ANY_SHARING = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Flags for every open of a path that comes from outside: a named pipe's
// server at that path may learn who setup is, but never act as setup.
const DWORD OUTSIDE_PATH = SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION;
// Opens a path's own entry, a link itself and never what it points to.
// creation: OPEN_EXISTING, OPEN_ALWAYS or CREATE_NEW; flags:
// FILE_FLAG_BACKUP_SEMANTICS for a folder, FILE_FLAG_DELETE_ON_CLOSE.
// Elevated or SYSTEM, setup walks the path from its volume's root, each
// folder opened relative to the one before and judged on that handle, and
// refuses a path that passes through a link (a junction, a mount point, a
// symbolic link): a plain user who may make such a folder could otherwise
// lead a privileged delete or write anywhere, even by swapping a folder
// while setup looks, and a last name that opens as something else than
// its own entry. linked says so; nothing is opened then, and the error is
// ERROR_CANT_RESOLVE_FILENAME where the last name is the link. A plain
// setup opens the path as given.
const DWORD LINK_AT_THE_END = ERROR_CANT_RESOLVE_FILENAME;
HANDLE OpenPath(const wchar_t* path, DWORD access, DWORD sharing, DWORD creation, DWORD flags,
                bool* linked);
// While kept, the walk holds the folders of the last path it walked, judged
// and without delete sharing, and starts the next path from the ones both
// share: for a caller that opens many paths in few folders. Not keeping
// them lets go of them all.
void KeepWalkedFolders(bool keep);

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
// A function of a library every process has loaded (kernel32.dll,
// ntdll.dll) that older systems may lack; 0 then.
void* FindLoadedCall(const wchar_t* library, const char* name);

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
// What the job setup runs in, if any, means for the removal copy, which it
// may have refused to let leave (copyKeptInJob).
JobFate ReadJobFate(bool copyKeptInJob);

enum RemovalResult {
    REMOVAL_DONE,
    REMOVAL_NOT_FOUND,
    REMOVAL_IN_USE,       // still, when the time to wait was spent
    REMOVAL_PENDING,      // marked for deletion, but another program holds its name
    REMOVAL_KEPT_BY_SYSTEM, // marked for deletion on a read-only volume, which keeps it
    REMOVAL_FOLDER,       // a folder, a folder link or a junction: left alone
    REMOVAL_KEPT,         // one of the files not to be deleted
    REMOVAL_NOT_THE_FILE, // not the one file asked for, or it cannot be told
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
    bool readOnlyVolume;  // the file lies on a volume that says it keeps everything
    bool unchangeable;    // its attributes could not be opened for changing
    bool nameGoesAtClose; // deleted so that its name goes when setup's handle closes
    bool heldAlone;       // no other program had it open to read, write or delete it
};
bool DeleteOpenFile(HANDLE file, DWORD attributes, DWORD links, Refusal* refusal);
// Opens the path's own entry (a link itself, never what it points to) and
// deletes it through that handle, unless it is a folder or one of the kept
// files, or, with only given, any file but that one. Retries, opening the
// path anew, while the refusal may pass (a lock, a pending delete, a
// program still running) and while a delete is pending because another
// program holds the name, as long as waitLeft (milliseconds) lasts: the
// time each retry waits is taken from it, so that callers deleting many
// files share one bound for waiting, and their own work counts against
// none.
// Waits one step, and takes the time it took from what is left to wait.
void WaitOneStep(DWORD* waitLeft, DWORD step);
void DeleteFileUntil(const wchar_t* path, DWORD* waitLeft, const FileId* kept, unsigned keptCount,
                     const FileId* only, RemovalOutcome* outcome);
// Whether a path names nothing any more, as once a file or folder marked
// for deletion is gone. Some systems take the mark on a folder that still
// holds entries and keep the folder: it counts as removed only once its
// name has gone.
bool IsNameGone(const wchar_t* path);
// Opens a folder through the walk to remove it: INVALID_HANDLE_VALUE, with
// the error (ERROR_BAD_PATHNAME for a file, a link or a junction), unless
// it is a folder of its own.
HANDLE OpenFolderToRemove(const wchar_t* path, BY_HANDLE_FILE_INFORMATION* info);
// Removes a folder so opened through its handle, and closes it. The system
// refuses a folder that holds anything, so a file another program puts
// there meanwhile is never deleted with it, and nothing can be swapped in
// between the check and the removal. Returns 0 once its name has gone, or
// the system's error code.
DWORD RemoveOpenFolder(HANDLE folder, const wchar_t* path, DWORD attributes);
// Renames the very file a handle is open on (DELETE access) to a full
// path on its volume: a name looked up again could lead to another file by
// then. False when a file has the new name already, or it cannot be done.
bool RenameOpenFile(HANDLE file, const wchar_t* target);
// "deleted: <path>", "not found: <path>", "not deleted, LastError(...)" and
// so on.
void LogRemoval(const RemovalOutcome* outcome, const wchar_t* path);

// setup's own file, opened by the path the system gives for the running
// program (through the walk when setup is privileged) and checked to be the
// very file the program runs from, at setup's start: its identity, read
// there, tells setup and its copy what setup's file is, never a name looked
// up later. Read access only, every sharing left to others; not
// inheritable. 0 when it cannot be had or told.
HANDLE OpenOwnFile(const wchar_t* programPath);
// Where setup's file (program, its identity) lies at this moment: at
// movedPath (0: not asked), at programPath, or elsewhere, also when it
// cannot be told.
OwnFilePlace LocateOwnFile(const FileId* program, const wchar_t* movedPath,
                           const wchar_t* programPath);

// The running program's full path; false when it does not fit.
bool FetchProgramPath(wchar_t* path);
// The temporary folder with its trailing backslash; false when unknown or
// too long for a path buffer.
bool FetchTempFolder(wchar_t* folder);
// The same from GetTempPath2W: for SYSTEM a folder only SYSTEM may write
// (C:\Windows\SystemTemp), for everyone else the usual one. False also on
// systems without that call.
bool FetchPrivateTempFolder(wchar_t* folder);
