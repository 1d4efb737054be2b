#include <windows.h>
#include "removal.h"
#include "folder_plan.h"
#include "../../common/text.h"

// Whether a path may be marked: opened through the walk, so that an
// elevated or SYSTEM setup never marks a path that passes through a link,
// and the entry found is a file or a folder as expected.
static bool IsMarkable(const wchar_t* path, bool folder)
{
    bool linked;
    HANDLE opened = OpenPath(path, FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                             folder ? FILE_FLAG_BACKUP_SEMANTICS : 0, &linked);
    if (opened == INVALID_HANDLE_VALUE) {
        Log(linked ? "not marked, reached through a link" : "not marked, it cannot be opened", path);
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info;
    bool markable = GetFileInformationByHandle(opened, &info)
        && ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == folder
        && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    CloseHandle(opened);
    if (!markable)
        Log("not marked, not what it should be", path);
    return markable;
}

// The system deletes a marked file, and removes a marked folder that is
// empty by then, when it next starts, in the order they were marked.
static bool MarkForRestart(const wchar_t* path, bool folder)
{
    if (!IsMarkable(path, folder))
        return false;
    if (!MoveFileExW(path, 0, MOVEFILE_DELAY_UNTIL_REBOOT)) {
        LogError("not marked for removal at the next restart", GetLastError());
        return false;
    }
    Log(folder ? "folder marked for removal at the next restart, if empty then"
               : "marked for removal at the next restart",
        path);
    return true;
}

void ProvideForClosingJob(const wchar_t* programPath, bool copyKeptInJob)
{
    JobFate fate = ReadJobFate(copyKeptInJob);
    if (fate == JOB_UNKNOWN)
        Log("the caller's job kept the removal copy, and its limits cannot be read: if it ends "
            "its processes when closed, setup stays",
            0);
    if (fate != JOB_CLOSING)
        return;
    if (ReadAccountKind() == ACCOUNT_PLAIN) {
        Log("setup stays: the caller's job ends every process with it, the removal copy too, "
            "and only an administrator may mark files for removal at the next restart",
            programPath);
        return;
    }
    Log("the caller's job ends every process with it, the removal copy too", 0);
    if (!MarkForRestart(programPath, false))
        return;
    FolderPlan plan;
    PlanFolderRemoval(programPath, &plan);
    wchar_t folder[PATH_CAPACITY];
    CopyText(folder, PATH_CAPACITY, programPath);
    wchar_t* end = CutToFolder(folder);
    if (end == 0 || plan.folder != FOLDER_REMOVABLE) {
        Log("folder not marked, a root or one of the system's", folder);
        return;
    }
    *end = 0;
    MarkForRestart(folder, true);
}
