#include <windows.h>
#include "list_trust.h"
#include "delete_list_lines.h"

// "<list>.<process>": the name the outer engine's list waits under while a
// setup it started runs. A nested setup that is killed leaves it there, and
// the outer setup then finds no list: its files stay, none of another's go.
static bool ComposeHeldPath(const wchar_t* folder, wchar_t* listPath, wchar_t* heldPath)
{
    return ComposeDeleteListPath(listPath, PATH_CAPACITY, folder)
        && CopyText(heldPath, PATH_CAPACITY, listPath)
        && AppendText(heldPath, PATH_CAPACITY, L".")
        && AppendDecimal(heldPath, PATH_CAPACITY, (int)GetCurrentProcessId());
}

void SetAsideOuterLists(const ListPlaces* places)
{
    wchar_t listPath[PATH_CAPACITY];
    wchar_t heldPath[PATH_CAPACITY];
    for (unsigned i = 0; i < places->count; ++i)
        if (ComposeHeldPath(places->folders[i], listPath, heldPath)
            && MoveFileExW(listPath, heldPath, 0))
            Log("outer engine's delete list set aside", heldPath);
}

// What the inner engine left at the list's name: a list of a failed run,
// or one this setup could not finish. The outer setup must never honour
// it, so a trusted one goes unread.
static void RemoveInnerList(const wchar_t* listPath)
{
    bool linked;
    HANDLE list = OpenPath(listPath, GENERIC_READ | READ_CONTROL | DELETE, FILE_SHARE_READ,
                           OPEN_EXISTING, 0, &linked);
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

void PutBackOuterLists(const ListPlaces* places)
{
    wchar_t listPath[PATH_CAPACITY];
    wchar_t heldPath[PATH_CAPACITY];
    for (unsigned i = 0; i < places->count; ++i) {
        if (!ComposeHeldPath(places->folders[i], listPath, heldPath))
            continue;
        RemoveInnerList(listPath);
        if (MoveFileExW(heldPath, listPath, 0))
            Log("outer engine's delete list put back", listPath);
        else if (GetLastError() != ERROR_FILE_NOT_FOUND)
            LogError("outer engine's delete list not put back", GetLastError());
    }
}
