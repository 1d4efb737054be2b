#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include "setup.h"
#include "command_lines.h"
#include "folder_paths.h"
#include "../common/text.h"

// How long the worker retries deleting setup's file while it is in use.
static const DWORD SETUP_DELETE_BOUND = 5000;

// Results of RemoveDirectoryW and of the final start of the command
// processor are not examined: what cannot be removed stays.

// Counts the entries of a folder given with its trailing backslash, "." and
// ".." left out; -1 when it cannot be searched. With removeEmpty it also
// asks the system to remove each entry as an empty folder: files and
// folders with content are refused and stay.
static int WalkFolder(const wchar_t* folder, bool removeEmpty)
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
        ++count;
        // An entry whose full path does not fit is left alone.
        if (removeEmpty && CopyText(path, PATH_CAPACITY, folder)
            && AppendText(path, PATH_CAPACITY, entry.cFileName))
            RemoveDirectoryW(path);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return count;
}

// True when the folder lists nothing but its "." and ".." entries.
static bool FolderHoldsNothing(const wchar_t* folder)
{
    return WalkFolder(folder, false) == 0;
}

// Removes a folder only while it is empty: the system refuses a folder that
// holds anything, so a file another program puts there meanwhile is never
// deleted with it. The shell is told, so open windows of it close.
static bool RemoveFolder(const wchar_t* folder)
{
    ClearReadOnly(folder);
    if (!RemoveDirectoryW(folder))
        return false;
    SHChangeNotify(SHCNE_RMDIR, SHCNF_PATHW, folder, 0);
    return true;
}

// Reads whatever waits in this thread's message queue, making the queue on
// the first call. setup gives its copy up to a second to become input-idle
// before it ends, and Windows counts a process idle once its thread finds
// its queue empty: a copy that never read its queue would hold setup for
// the whole second.
static void DrainMessages()
{
    MSG message;
    while (PeekMessageW(&message, 0, 0, 0, PM_REMOVE))
        continue;
}

// A wait that also wakes for messages, so that anything sent to this thread
// is read at once and the copy stays idle for as long as setup lives. Wine
// counts a process idle only once its thread waits like this; the empty
// read alone does not do it there.
static DWORD WaitStayingIdle(HANDLE launcher)
{
    for (;;) {
        DWORD result = MsgWaitForMultipleObjects(1, &launcher, FALSE, INFINITE, QS_ALLINPUT);
        if (result != WAIT_OBJECT_0 + 1)
            return result;
        DrainMessages();
    }
}

// A number that names no process (someone typed "setup 7 ...") is no
// hand-off, and neither is one that names this process, whose end would
// never come.
static bool NamesAnotherProcess(HANDLE launcher)
{
    DWORD launcherId = GetProcessId(launcher);
    return launcherId != 0 && launcherId != GetCurrentProcessId();
}

// True once the launching setup has ended.
static bool WaitForLauncher(HANDLE launcher)
{
    DrainMessages();
    return WaitStayingIdle(launcher) == WAIT_OBJECT_0;
}

// A folder that is any process's current folder cannot be removed, and this
// process inherited setup's folder as its own.
static void LeaveProgramFolder()
{
    wchar_t tempFolder[PATH_CAPACITY];
    if (FetchTempFolder(tempFolder))
        SetCurrentDirectoryW(tempFolder);
}

// Clears the empty folders directly inside the program folder, removes the
// folder once it holds nothing, then its parent when that holds nothing
// either. Roots are never removed.
static void RemoveProgramFolders(wchar_t* programPath)
{
    wchar_t* folderEnd = CutToFolder(programPath);
    if (IsRootFolder(programPath))
        return;
    WalkFolder(programPath, true);
    if (!FolderHoldsNothing(programPath))
        return;
    *folderEnd = 0;
    if (!RemoveFolder(programPath))
        return;
    wchar_t* parentEnd = CutToFolder(programPath);
    if (IsRootFolder(programPath) || !FolderHoldsNothing(programPath))
        return;
    *parentEnd = 0;
    RemoveFolder(programPath);
}

// This copy's file carries a delete-on-close mark, and this process inherited
// a handle to it. Windows does not delete a file still mapped as a running
// program, so the handle is passed to a command processor that ends just
// after this process: its close is the last one, made when nothing runs the
// file any more. The processor is named by its full path; a bare name would
// be looked for in the current (temporary) folder first.
static void ReleaseOwnFile()
{
    wchar_t processor[PATH_CAPACITY];
    UINT length = GetSystemDirectoryW(processor, PATH_CAPACITY);
    if (length == 0 || length >= PATH_CAPACITY
        || !AppendText(processor, PATH_CAPACITY, L"\\cmd.exe"))
        return;
    wchar_t command[] = L"cmd.exe /d /c exit";
    PROCESS_INFORMATION last;
    if (StartProcess(processor, command, CREATE_NO_WINDOW, &last))
        CloseProcessHandles(&last);
}

// Deletes setup's file, then clears away its folders. Nobody waits for the
// worker, so it may wait longer than the delete-list pass for a scanner
// that holds the file.
static void RemoveSetup(wchar_t* programPath)
{
    LeaveProgramFolder();
    // Only once setup's own file is gone is there anything to clear away.
    if (DeleteFileUntil(programPath, GetTickCount() + SETUP_DELETE_BOUND))
        RemoveProgramFolders(programPath);
}

int RunRemovalWorker(wchar_t* tail)
{
    HandOff handOff;
    if (!ReadHandOffTail(tail, &handOff))
        return ERROR_INVALID_PARAMETER;
    HANDLE launcher = (HANDLE)(INT_PTR)handOff.processHandle;
    if (!NamesAnotherProcess(launcher))
        return ERROR_INVALID_PARAMETER;
    // This is setup's own copy from here on: every way out hands the copy's
    // file on, or it would stay in the temporary folder.
    if (WaitForLauncher(launcher))
        RemoveSetup(handOff.programPath);
    CloseHandle(launcher);
    ReleaseOwnFile();
    return 0;
}
