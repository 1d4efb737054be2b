#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include "setup.h"
#include "command_lines.h"
#include "folder_paths.h"
#include "../common/message.h"
#include "../common/text.h"

// Results of RemoveDirectoryA, SHFileOperationA and the final start of the
// command processor are not examined: what cannot be removed stays.

static bool IsDotEntry(const char* name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Counts the entries of a folder given with its trailing backslash, "." and
// ".." included; -1 when it cannot be searched. With removeEmpty it also
// asks the system to remove each entry as an empty folder: files and
// folders with content are refused and stay. The dot entries are passed
// over, since removing the folder itself here would leave its parent behind.
static int WalkFolder(const char* folder, bool removeEmpty)
{
    char path[PATH_CAPACITY];
    if (!CopyText(path, sizeof path, folder) || !AppendText(path, sizeof path, "*"))
        return -1;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(path, &entry);
    if (search == INVALID_HANDLE_VALUE)
        return -1;
    int count = 0;
    do {
        ++count;
        // An entry whose full path does not fit is left alone.
        if (removeEmpty && !IsDotEntry(entry.cFileName) && CopyText(path, sizeof path, folder)
            && AppendText(path, sizeof path, entry.cFileName))
            RemoveDirectoryA(path);
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return count;
}

// True when the folder holds nothing but its "." and ".." entries.
bool FolderHoldsNothing(const char* folder)
{
    return WalkFolder(folder, false) == 2;
}

// Removes the empty folders directly inside the folder, then tells whether
// the folder is left holding nothing.
bool RemoveEmptySubfolders(const char* folder)
{
    return WalkFolder(folder, true) >= 0 && FolderHoldsNothing(folder);
}

// Takes the folder followed by two NULs, the list form the shell reads.
void ShellDeleteFolder(const char* pathList)
{
    SHFILEOPSTRUCTA operation;
    ZeroMemory(&operation, sizeof operation);
    operation.wFunc = FO_DELETE;
    operation.pFrom = pathList;
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
    SHFileOperationA(&operation);
    SHChangeNotify(SHCNE_RMDIR, SHCNF_PATHA, pathList, 0);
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
// is read at once and the copy stays idle for as long as setup lives.
static DWORD WaitStayingIdle(HANDLE launcher)
{
    for (;;) {
        DWORD result = MsgWaitForMultipleObjects(1, &launcher, FALSE, INFINITE, QS_ALLINPUT);
        if (result != WAIT_OBJECT_0 + 1)
            return result;
        DrainMessages();
    }
}

// True once the launching setup has ended. A number that names no process
// (someone typed "setup 7 ...") ends the work before anything is deleted,
// and so does one that names this process, whose end would never come.
static bool WaitForLauncher(HANDLE launcher)
{
    DWORD launcherId = GetProcessId(launcher);
    if (launcherId == 0 || launcherId == GetCurrentProcessId())
        return false;
    DrainMessages();
    DWORD result = WaitStayingIdle(launcher);
    CloseHandle(launcher);
    return result == WAIT_OBJECT_0;
}

// A folder that is any process's current folder cannot be removed, and this
// process inherited setup's folder as its own.
static void LeaveProgramFolder()
{
    char tempFolder[PATH_CAPACITY];
    if (FetchTempFolder(tempFolder))
        SetCurrentDirectoryA(tempFolder);
}

// Removes the program folder once it holds nothing, then its parent when that
// holds nothing either. Roots are never offered to the shell.
static void RemoveProgramFolders(char* programPath)
{
    char* folderEnd = CutToFolder(programPath, IsAnsiLeadByte);
    if (IsRootFolder(programPath, IsAnsiLeadByte))
        return;
    bool empty = RemoveEmptySubfolders(programPath);
    *folderEnd = 0;
    if (!empty)
        return;
    ShellDeleteFolder(programPath);
    char* parentEnd = CutToFolder(programPath, IsAnsiLeadByte);
    if (IsRootFolder(programPath, IsAnsiLeadByte) || !FolderHoldsNothing(programPath))
        return;
    *parentEnd = 0;
    ShellDeleteFolder(programPath);
}

// This copy's file carries a delete-on-close mark, and this process inherited
// a handle to it. Windows does not delete a file still mapped as a running
// program, so the handle is passed to a command processor that ends just
// after this process: its close is the last one, made when nothing runs the
// file any more. The processor is named by its full path; a bare name would
// be looked for in the current (temporary) folder first.
static void ReleaseOwnFile()
{
    char processor[PATH_CAPACITY];
    UINT length = GetSystemDirectoryA(processor, sizeof processor);
    if (length == 0 || length >= sizeof processor
        || !AppendText(processor, sizeof processor, "\\cmd.exe"))
        return;
    char command[] = "cmd.exe /d /c exit";
    PROCESS_INFORMATION last;
    if (StartProcess(processor, command, CREATE_NO_WINDOW, &last))
        CloseProcessHandles(&last);
}

void RunRemovalWorker(char* tail)
{
    HandOff handOff;
    if (!ReadHandOffTail(tail, &handOff))
        return;
    if (!WaitForLauncher((HANDLE)(INT_PTR)handOff.processHandle))
        return;
    LeaveProgramFolder();
    // Only once setup's own file is gone is there anything to clear away.
    if (DeleteFileA(handOff.programPath))
        RemoveProgramFolders(handOff.programPath);
    ReleaseOwnFile();
}
