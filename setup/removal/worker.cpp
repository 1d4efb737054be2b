#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include "removal.h"
#include "folder_plan.h"
#include "../../common/text.h"

// How long the worker retries deleting setup's file while it is in use.
static const DWORD SETUP_DELETE_BOUND = 5000;
// How long it retries removing a folder someone holds, and in what steps.
static const DWORD FOLDER_HOLD_BOUND = 2000;
static const DWORD FOLDER_RETRY_STEP = 50;

// Results of RemoveDirectoryW and of the final start of the command
// processor are not examined: what cannot be removed stays.

typedef void (WINAPI* ChangeNotifyCall)(LONG, UINT, const void*, const void*);

// What the copy does once setup has ended, all of it looked up before.
struct Removal {
    FolderPlan plan;
    ChangeNotifyCall notify;  // 0 when the shell cannot be had
};

// Whether a folder opened to be removed may go: the folder planned
// (planned 0: any but a protected one).
static bool IsRemovableFolder(HANDLE folder, const FileId* planned, const Removal* removal)
{
    FileId id;
    if (!ReadFileId(folder, &id))
        return false;
    if (planned != 0)
        return IsSameFileId(&id, planned);
    return !IsOneOf(&id, removal->plan.protectedIds, removal->plan.protectedCount);
}

// Removes a folder through one handle, and only while it is removable and
// empty. Returns 0 or the system's error code.
static DWORD RemoveEmptyFolder(const wchar_t* folder, const FileId* planned,
                               const Removal* removal)
{
    BY_HANDLE_FILE_INFORMATION info;
    HANDLE opened = OpenFolderToRemove(folder, &info);
    if (opened == INVALID_HANDLE_VALUE)
        return GetLastError();
    if (IsRemovableFolder(opened, planned, removal))
        return RemoveOpenFolder(opened, folder, info.dwFileAttributes);
    CloseHandle(opened);
    return ERROR_BAD_PATHNAME;
}

// How deep the sweep of setup's folder goes: deeper than any package, and
// bounded, so that its stack is. A folder deeper still stays, and the log
// says why in a text that names this number.
static const unsigned SWEEP_DEPTH = 24;

static int WalkFolder(const wchar_t* folder, const Removal* removal, wchar_t* firstEntry,
                      unsigned depth);

// Clears a folder of setup's folder, given without its trailing backslash:
// first the tree inside it, deepest first, then the folder itself once it
// holds nothing. Each removal goes through the walk and by handle, so a
// folder swapped for a link meanwhile leads nowhere.
static void SweepFolder(wchar_t* path, const Removal* removal, unsigned depth)
{
    unsigned length = TextLength(path);
    bool within = depth < SWEEP_DEPTH;
    if (within && AppendText(path, PATH_CAPACITY, L"\\")) {
        WalkFolder(path, removal, 0, depth + 1);
        path[length] = 0;
    }
    if (RemoveEmptyFolder(path, 0, removal) == 0)
        Log("empty folder removed", path);
    else if (!within)
        Log("folder kept, deeper than the 24 levels setup clears", path);
}

// Counts the entries of a folder given with its trailing backslash, "." and
// ".." left out; -1 when it cannot be searched. With removal it also
// clears away each folder of its own inside, at any depth, deepest first:
// files, folders that still hold one, links and junctions (never entered,
// whatever their targets hold) and protected folders stay, and so does
// every folder above a file. firstEntry, when given, gets the name of the
// first entry counted.
static int WalkFolder(const wchar_t* folder, const Removal* removal, wchar_t* firstEntry,
                      unsigned depth)
{
    wchar_t path[PATH_CAPACITY];
    if (!CopyText(path, PATH_CAPACITY, folder) || !AppendText(path, PATH_CAPACITY, L"*"))
        return -1;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(path, &entry);
    if (search == INVALID_HANDLE_VALUE)
        return -1;
    int count = 0;
    do {
        if (IsDotEntry(entry.cFileName))
            continue;
        if (count++ == 0 && firstEntry != 0)
            CopyText(firstEntry, MAX_PATH, entry.cFileName);
        bool ownFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
            && (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
        // An entry whose full path does not fit is left alone.
        if (removal != 0 && ownFolder && CopyText(path, PATH_CAPACITY, folder)
            && AppendText(path, PATH_CAPACITY, entry.cFileName))
            SweepFolder(path, removal, depth);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return count;
}

// True when the folder lists nothing but its "." and ".." entries; the log
// names what keeps it otherwise.
static bool FolderHoldsNothing(const wchar_t* folder)
{
    wchar_t firstEntry[MAX_PATH];
    int count = WalkFolder(folder, 0, firstEntry, 0);
    if (count > 0) {
        Log("folder kept, not empty", folder);
        Log("first entry still there", firstEntry);
    }
    return count == 0;
}

// setup's folder or its parent, as planned; the shell is told, so open
// windows of it close.
static bool RemoveFolder(const wchar_t* folder, const FileId* planned, const Removal* removal)
{
    // A scanner, a sync client, or a process that is only just ending may
    // still hold the folder for a moment. Held without delete sharing, it
    // cannot be opened to be removed. Held with it, the mark is taken, but
    // where the system cannot take a name at once (Windows before 10 1709,
    // FAT) the name stays until the holder lets go, and the folder cannot
    // be opened again meanwhile: it is seen to go. Wine 8 drops such a
    // mark when setup's handle closes, and it is taken again.
    DWORD deadline = GetTickCount() + FOLDER_HOLD_BOUND;
    bool marked = false;
    DWORD error;
    for (;;) {
        error = RemoveEmptyFolder(folder, planned, removal);
        marked = marked || error == ERROR_DIR_NOT_EMPTY;
        bool held = error == ERROR_SHARING_VIOLATION || (marked && error != 0);
        if (!held || (LONG)(GetTickCount() - deadline) >= 0)
            break;
        Sleep(FOLDER_RETRY_STEP);
        if (marked && IsNameGone(folder)) {
            error = 0;
            break;
        }
    }
    if (error != 0) {
        LogError("folder kept, refused by the system", error);
        Log("folder kept", folder);
        return false;
    }
    Log("folder removed", folder);
    if (removal->notify != 0)
        removal->notify(SHCNE_RMDIR, SHCNF_PATHW, folder, 0);
    return true;
}

// A number that names no process (someone typed "setup 7 ...") is no
// hand-off, and neither is one that names this process, whose end would
// never come.
static bool NamesAnotherProcess(HANDLE launcher)
{
    DWORD launcherId = GetProcessId(launcher);
    return launcherId != 0 && launcherId != GetCurrentProcessId();
}

// True once the launching setup has ended, and only if it armed this copy
// before: a setup whose engine failed, or that was killed, never does.
static bool WaitForArmedEnd(HANDLE launcher, HANDLE armed)
{
    return WaitForSingleObject(launcher, INFINITE) == WAIT_OBJECT_0
        && WaitForSingleObject(armed, 0) == WAIT_OBJECT_0;
}

// Whether the plan lets a folder go; the log says why not.
static bool IsPlannedForRemoval(FolderVerdict verdict, const wchar_t* folder)
{
    if (verdict == FOLDER_UNIDENTIFIED)
        Log("folder kept, it cannot be identified (its volume gives no serial or ID)", folder);
    else if (verdict == FOLDER_PROTECTED)
        Log("folder kept, a root or one of the system's", folder);
    return verdict == FOLDER_REMOVABLE;
}

// Clears the empty folder trees inside the program folder, removes the
// folder once it holds nothing, then its parent when that holds nothing
// either; each only where the plan allows.
static void RemoveProgramFolders(wchar_t* programPath, const Removal* removal)
{
    wchar_t* folderEnd = CutToFolder(programPath);
    if (!IsPlannedForRemoval(removal->plan.folder, programPath))
        return;
    WalkFolder(programPath, removal, 0, 0);
    if (!FolderHoldsNothing(programPath))
        return;
    *folderEnd = 0;
    if (!RemoveFolder(programPath, &removal->plan.folderId, removal))
        return;
    wchar_t* parentEnd = CutToFolder(programPath);
    if (!IsPlannedForRemoval(removal->plan.parent, programPath))
        return;
    if (!FolderHoldsNothing(programPath))
        return;
    *parentEnd = 0;
    RemoveFolder(programPath, &removal->plan.parentId, removal);
}

// The path setup moves its file to when its copy may not outlive it (see
// LeaveThePackage): beside this copy, by this copy's own name.
static bool FetchMovedSetupPath(wchar_t* movedPath)
{
    wchar_t copyPath[PATH_CAPACITY];
    return FetchProgramPath(copyPath) && ComposeMovedSetupPath(movedPath, PATH_CAPACITY, copyPath);
}

// Plans which folders may go, and asks the shell to be told of each.
static void PlanFolders(const wchar_t* programPath, Removal* removal)
{
    PlanFolderRemoval(programPath, &removal->plan);
    removal->notify = (ChangeNotifyCall)LoadSystemCall(L"shell32.dll", "SHChangeNotify");
}

void RemoveEmptiedFolders(wchar_t* programPath)
{
    Removal removal;
    PlanFolders(programPath, &removal);
    RemoveProgramFolders(programPath, &removal);
}

// This copy's file carries a delete-on-close mark, and this process inherited
// a handle to it. Windows does not delete a file still mapped as a running
// program, so the handle, and only it, is passed to a command processor that
// ends just after this process: its close is the last one, made when nothing
// runs the file any more. The processor is named by its full path; a bare
// name would be looked for in the current (temporary) folder first.
static void ReleaseOwnFile(HANDLE file)
{
    wchar_t processor[PATH_CAPACITY];
    UINT length = GetSystemDirectoryW(processor, PATH_CAPACITY);
    if (length == 0 || length >= PATH_CAPACITY
        || !AppendText(processor, PATH_CAPACITY, L"\\cmd.exe"))
        return;
    wchar_t command[] = L"cmd.exe /d /c exit";
    PROCESS_INFORMATION last;
    if (StartProcessWithHandles(processor, command, 0, CREATE_NO_WINDOW, &file, 1, &last))
        CloseProcessHandles(&last);
}

// Deletes setup's file, then clears away its folders. What setup's file is,
// setup told the copy: the identity it read at its start from the very
// file it runs from, never a name the copy looks up; each delete acts only
// on a handle open on that file. It goes only from where setup left it:
// its own name in its package, or, where the copy had to stay in the
// caller's job, beside this copy by this copy's own name (setup then
// removed its folders itself, see LeaveThePackage). Renamed or moved by
// anyone else, it stays, as does whatever was put at its name. Nobody
// waits for the worker, so it may wait longer than the delete-list pass for
// a scanner that holds the file.
static void RemoveSetup(wchar_t* programPath, const FileId* program, const Removal* removal)
{
    DWORD waitLeft = SETUP_DELETE_BOUND;
    wchar_t movedPath[PATH_CAPACITY];
    OwnFilePlace place = LocateOwnFile(program, FetchMovedSetupPath(movedPath) ? movedPath : 0,
                                       programPath);
    bool moved = place == OWN_FILE_MOVED;
    const wchar_t* path = moved ? movedPath : programPath;
    RemovalOutcome outcome = { REMOVAL_NOT_THE_FILE, 0 };
    if (place != OWN_FILE_ELSEWHERE)
        DeleteFileUntil(path, &waitLeft, 0, 0, program, &outcome);
    LogRemoval(&outcome, path);
    // Only once setup's own file is gone is there anything to clear away.
    if (!moved && outcome.result == REMOVAL_DONE)
        RemoveProgramFolders(programPath, removal);
}

// A setup killed while its engine runs leaves the lock to this copy: it is
// let go only once the engine has ended, so that no other setup takes the
// list the engine writes last for its own, nor clears its own list then.
static void HoldLockForEngine(HANDLE engine, HANDLE lock)
{
    if (lock != 0) {
        WaitForSingleObject(engine, INFINITE);
        CloseHandle(lock);
    }
    CloseHandle(engine);
}

int RunRemovalWorker(wchar_t* tail)
{
    // The tail is cut in place as it is read: the log names it whole, as
    // far as a hand-off could reach.
    wchar_t typed[HANDOFF_COMMAND_CAPACITY];
    unsigned length = 0;
    for (; tail[length] != 0 && length + 1 < HANDOFF_COMMAND_CAPACITY; ++length)
        typed[length] = tail[length];
    typed[length] = 0;
    HandOff handOff;
    if (!ReadHandOffTail(tail, &handOff)) {
        Log("no command and no hand-off, setup ends with 87 (invalid parameter)", typed);
        return ERROR_INVALID_PARAMETER;
    }
    HANDLE launcher = (HANDLE)(INT_PTR)handOff.processHandle;
    HANDLE engine = (HANDLE)(INT_PTR)handOff.engineHandle;
    if (!NamesAnotherProcess(launcher) || !NamesAnotherProcess(engine))
        return ERROR_INVALID_PARAMETER;
    HANDLE armed = (HANDLE)(INT_PTR)handOff.armedHandle;
    // This is setup's own copy from here on: every way out hands the copy's
    // file on, or it would stay in the temporary folder.
    // Planned while setup still runs, so that its folder is gone moments
    // after setup has ended.
    Removal removal;
    PlanFolders(handOff.programPath, &removal);
    HoldLockForEngine(engine, (HANDLE)(INT_PTR)handOff.lockHandle);
    if (WaitForArmedEnd(launcher, armed))
        RemoveSetup(handOff.programPath, &handOff.program, &removal);
    else
        Log("nothing removed: setup's run failed or was cut short", 0);
    CloseHandle(launcher);
    CloseHandle(armed);
    ReleaseOwnFile((HANDLE)(INT_PTR)handOff.fileHandle);
    return 0;
}
