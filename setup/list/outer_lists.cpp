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

// Opens a list's own entry for renaming, and reads what it is; 0 when there
// is none, or it cannot be told. missing says there is none.
static HANDLE OpenListEntry(const wchar_t* path, FileId* id, bool* missing)
{
    bool linked;
    HANDLE list = OpenPath(path, DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ, OPEN_EXISTING, 0,
                           &linked);
    *missing = list == INVALID_HANDLE_VALUE
        && (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND);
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
        side->stuck[i] = false;
        if (!ComposeSidePath(places->folders[i], listPath, sidePath))
            continue;
        // Only a setup that had this process's number before, and ended
        // without putting its list back, can have left a file here.
        RemovalOutcome removal;
        DWORD noWait = 0;
        DeleteFileUntil(sidePath, &noWait, 0, 0, 0, &removal);
        if (removal.result == REMOVAL_DONE)
            Log("side list left by an ended setup deleted", sidePath);
        bool missing;
        HANDLE list = OpenListEntry(listPath, &side->ids[i], &missing);
        if (list != 0) {
            side->set[i] = RenameOpenFile(list, sidePath);
            CloseHandle(list);
        }
        side->stuck[i] = !missing && !side->set[i];
        if (side->set[i])
            Log("outer engine's delete list set aside", sidePath);
        else if (side->stuck[i])
            Log("outer engine's delete list not set aside: that folder's lists are left alone",
                listPath);
    }
}

void LeaveOutStuckFolders(const ListPlaces* places, const SideLists* side, ListPlaces* passes)
{
    passes->count = 0;
    for (unsigned i = 0; i < places->count; ++i) {
        if (side->stuck[i])
            continue;
        CopyText(passes->folders[passes->count], PATH_CAPACITY, places->folders[i]);
        passes->views[passes->count] = places->views[i];
        ++passes->count;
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
        // Where the outer list stayed, what lies at the list's name is its.
        if (side->stuck[i] || !ComposeSidePath(places->folders[i], listPath, sidePath))
            continue;
        RemoveInnerList(listPath);
        if (!side->set[i])
            continue;
        FileId id;
        bool missing;
        HANDLE list = OpenListEntry(sidePath, &id, &missing);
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
