#include <windows.h>
#include "list_trust.h"
#include "delete_list_lines.h"

// "<list>.<process>": the name the outer engine's list waits under while a
// setup it started runs. A nested setup that is killed leaves it there, and
// the outer setup then finds no list: its files stay, none of another's go.
// A later setup that takes the lock clears it away (see
// RemoveStaleDeleteLists).
static bool ComposeSidePath(const wchar_t* folder, wchar_t* listPath, wchar_t* sidePath)
{
    return ComposeDeleteListPath(listPath, PATH_CAPACITY, folder)
        && CopyText(sidePath, PATH_CAPACITY, listPath)
        && AppendText(sidePath, PATH_CAPACITY, L".")
        && AppendDecimal(sidePath, PATH_CAPACITY, (int)GetCurrentProcessId());
}

// Renames the very file a handle is open on: a name looked up again could
// lead to another file by then. False when a file has the new name already.
static bool RenameOpenFile(HANDLE file, const wchar_t* target)
{
    const unsigned RENAME_CAPACITY = sizeof(FILE_RENAME_INFO) + PATH_CAPACITY * sizeof(wchar_t);
    DWORD room[RENAME_CAPACITY / sizeof(DWORD) + 1];
    FILE_RENAME_INFO* rename = (FILE_RENAME_INFO*)room;
    ZeroMemory(room, sizeof room);
    unsigned length = TextLength(target);
    CopyText(rename->FileName, PATH_CAPACITY, target);
    rename->FileNameLength = length * sizeof(wchar_t);
    return SetFileInformationByHandle(file, FileRenameInfo, rename,
                                      sizeof(FILE_RENAME_INFO) + length * sizeof(wchar_t))
        != 0;
}

// Opens a list's own entry for renaming, and reads what it is; 0 when there
// is none, or it cannot be told.
static HANDLE OpenListEntry(const wchar_t* path, FileId* id)
{
    bool linked;
    HANDLE list = OpenPath(path, DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ, OPEN_EXISTING, 0,
                           &linked);
    if (list == INVALID_HANDLE_VALUE)
        return 0;
    if (!ReadFileId(list, id)) {
        CloseHandle(list);
        return 0;
    }
    return list;
}

void SetAsideOuterLists(const ListPlaces* places, SideLists* side)
{
    wchar_t listPath[PATH_CAPACITY];
    wchar_t sidePath[PATH_CAPACITY];
    for (unsigned i = 0; i < places->count; ++i) {
        side->set[i] = false;
        if (!ComposeSidePath(places->folders[i], listPath, sidePath))
            continue;
        // Only a setup that had this process's number before, and ended
        // without putting its list back, can have left a file here.
        RemovalOutcome removal;
        DWORD noWait = 0;
        DeleteFileUntil(sidePath, &noWait, 0, 0, 0, &removal);
        if (removal.result == REMOVAL_DONE)
            Log("side list left by an ended setup deleted", sidePath);
        HANDLE list = OpenListEntry(listPath, &side->ids[i]);
        if (list == 0)
            continue;
        side->set[i] = RenameOpenFile(list, sidePath);
        CloseHandle(list);
        if (side->set[i])
            Log("outer engine's delete list set aside", sidePath);
    }
}

// What the inner engine left at the list's name: a list of a failed run,
// or one this setup could not finish. The outer setup must never honour
// it, so a trusted one goes unread.
static void RemoveInnerList(const wchar_t* listPath)
{
    bool linked;
    HANDLE list = OpenPath(listPath, GENERIC_READ | READ_CONTROL | DELETE | FILE_WRITE_ATTRIBUTES,
                           FILE_SHARE_READ, OPEN_EXISTING, 0, &linked);
    if (list == INVALID_HANDLE_VALUE)
        return;
    BY_HANDLE_FILE_INFORMATION file;
    FileId id;
    Refusal refusal;
    if (JudgeOpenList(list, 0, &file, &id) == LIST_TRUSTED
        && DeleteOpenFile(list, file.dwFileAttributes, file.nNumberOfLinks, &refusal))
        Log("delete list left by this setup's engine deleted unread", listPath);
    CloseHandle(list);
}

// Only the file this setup set aside goes back, and only while it is still
// that file.
void PutBackOuterLists(const ListPlaces* places, const SideLists* side)
{
    wchar_t listPath[PATH_CAPACITY];
    wchar_t sidePath[PATH_CAPACITY];
    for (unsigned i = 0; i < places->count; ++i) {
        if (!ComposeSidePath(places->folders[i], listPath, sidePath))
            continue;
        RemoveInnerList(listPath);
        if (!side->set[i])
            continue;
        FileId id;
        HANDLE list = OpenListEntry(sidePath, &id);
        bool same = list != 0 && IsSameFileId(&id, &side->ids[i]);
        if (same && RenameOpenFile(list, listPath))
            Log("outer engine's delete list put back", listPath);
        else
            Log(same ? "outer engine's delete list not put back, a file has its name"
                     : "outer engine's delete list not put back, it is no longer the file set aside",
                sidePath);
        if (list != 0)
            CloseHandle(list);
    }
}
