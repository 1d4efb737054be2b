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

// Builds folder plus "*" for a search; false when it does not fit.
static bool ComposePattern(char* pattern, const char* folder)
{
    return CopyText(pattern, PATH_CAPACITY, folder) && AppendText(pattern, PATH_CAPACITY, "*");
}

// True when the folder (given with its trailing backslash) holds nothing but
// its "." and ".." entries.
bool FolderHoldsNothing(const char* folder)
{
    char pattern[PATH_CAPACITY];
    if (!ComposePattern(pattern, folder))
        return false;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(pattern, &entry);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    unsigned count = 0;
    do
        ++count;
    while (FindNextFileA(search, &entry));
    FindClose(search);
    return count == 2;
}

// Removes the empty folders directly inside the folder; the system refuses
// files and folders with content, so those stay. The "." and ".." entries are
// passed over: removing the folder itself here would leave its parent behind.
bool RemoveEmptySubfolders(const char* folder)
{
    char pattern[PATH_CAPACITY];
    if (!ComposePattern(pattern, folder))
        return false;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(pattern, &entry);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    do {
        char subfolder[PATH_CAPACITY];
        // An entry whose full path does not fit is left alone.
        if (!IsDotEntry(entry.cFileName) && CopyText(subfolder, sizeof subfolder, folder)
            && AppendText(subfolder, sizeof subfolder, entry.cFileName))
            RemoveDirectoryA(subfolder);
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return FolderHoldsNothing(folder);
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

// True once the launching setup has ended. A number that names no process
// (someone typed "setup 7 ...") ends the work before anything is deleted.
static bool WaitForLauncher(HANDLE launcher)
{
    if (GetProcessId(launcher) == 0)
        return false;
    DWORD result = WaitForSingleObject(launcher, INFINITE);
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
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessA(processor, command, 0, 0, TRUE, CREATE_NO_WINDOW, 0, 0, &startup,
                        &process))
        return;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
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
