#include <windows.h>
#include "removal.h"
#include "../../common/text.h"

// Deployment agents and remote shells may run setup in a job that ends
// every process in it when they close it, right after setup ends, and lets
// none leave. The copy then dies with setup's caller, and setup's file
// would stay. A mark for deletion at the next start is no answer for a
// file in the package: the system stores only the path's text and deletes
// by it, as SYSTEM, before anyone logs on, following any junction a plain
// user put on the way since. So setup takes itself out of the package
// instead, whatever the job's limits say, since they may be unreadable.

// Moves setup's running file beside the copy, by the handle it is open on:
// a running program's file may be renamed, though not deleted. Only the
// file setup was started from moves: another program may have put a file
// at its name since. False, with the system's error set, when it stays.
static bool MoveOwnFile(const wchar_t* programPath, const FileId* program,
                        const wchar_t* movedPath)
{
    bool linked;
    HANDLE own = OpenPath(programPath, DELETE | FILE_READ_ATTRIBUTES,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING, 0,
                          &linked);
    if (own == INVALID_HANDLE_VALUE)
        return false;
    FileId id;
    bool ours = ReadFileId(own, &id) && IsSameFileId(&id, program);
    bool moved = ours && RenameOpenFile(own, movedPath);
    DWORD error = ours ? GetLastError() : ERROR_FILE_NOT_FOUND;
    CloseHandle(own);
    SetLastError(error);
    return moved;
}

// Says that setup stays, in the log and, for an administrator's or
// SYSTEM's run, which deployment tools drive, in the event log.
static void ReportStaying(const wchar_t* programPath, DWORD error)
{
    LogError("setup stays: the caller's job kept the removal copy, and setup's file cannot be "
             "moved out of its package",
             error);
    if (ReadAccountKind() == ACCOUNT_PLAIN)
        return;
    wchar_t text[PATH_CAPACITY + 160] = L"setup stays in its package: the caller's job ends its "
                                        L"removal copy, and its file could not be moved away: ";
    AppendText(text, PATH_CAPACITY + 160, programPath);
    ReportToEventLog(text, EVENTLOG_WARNING_TYPE);
}

// The moved file is marked only where no plain user can re-point its path.
static void MarkMovedFile(const wchar_t* movedPath, const CopyPlace* copy, JobFate fate)
{
    if (!MayMarkMovedSetup(ReadAccountKind() == ACCOUNT_SYSTEM, copy->inSystemsOwnFolder, fate))
        return;
    if (MoveFileExW(movedPath, 0, MOVEFILE_DELAY_UNTIL_REBOOT))
        Log("moved setup marked for removal at the next restart", movedPath);
    else
        LogError("moved setup not marked for removal at the next restart", GetLastError());
}

void LeaveThePackage(const wchar_t* programPath, const FileId* program, const CopyPlace* copy)
{
    if (!copy->keptInJob)
        return;
    // Whatever the job's limits say: they cannot always be read.
    Log("the caller's job kept the removal copy; setup leaves its package itself", 0);
    wchar_t movedPath[PATH_CAPACITY];
    if (!ComposeMovedSetupPath(movedPath, PATH_CAPACITY, copy->path)) {
        ReportStaying(programPath, ERROR_FILENAME_EXCED_RANGE);
        return;
    }
    if (!MoveOwnFile(programPath, program, movedPath)) {
        ReportStaying(programPath, GetLastError());
        return;
    }
    Log("setup moved beside its removal copy", movedPath);
    MarkMovedFile(movedPath, copy, ReadJobFate(true));
    // The package folder is no longer setup's to hold as its current one.
    wchar_t copyFolder[PATH_CAPACITY];
    CopyText(copyFolder, PATH_CAPACITY, copy->path);
    if (CutToFolder(copyFolder) != 0)
        SetCurrentDirectoryW(copyFolder);
    wchar_t folders[PATH_CAPACITY];
    CopyText(folders, PATH_CAPACITY, programPath);
    RemoveEmptiedFolders(folders);
}
