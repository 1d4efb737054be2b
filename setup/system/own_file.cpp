#include <windows.h>
#include "system.h"

typedef LONG (NTAPI* SameFilesCall)(void*, void*);

// Whether a handle is open on the very program this process runs: the
// system compares the file behind the running image with the file behind a
// view of the handle's, whatever names lead to either.
static bool IsRunningImage(HANDLE file)
{
    SameFilesCall same = (SameFilesCall)FindLoadedCall(L"ntdll.dll", "NtAreMappedFilesTheSame");
    HANDLE mapping = same != 0 ? CreateFileMappingW(file, 0, PAGE_READONLY, 0, 0, 0) : 0;
    if (mapping == 0)
        return false;
    void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    bool running = view != 0 && same(GetModuleHandleW(0), view) == 0;
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    return running;
}

HANDLE OpenOwnFile(const wchar_t* programPath)
{
    // Read access alone: a scanner may hold the file without delete sharing
    // when setup starts, and an engine may read or copy it while it runs.
    // A privileged setup opens it through the walk, which no oplock a user
    // holds on it can hold up.
    bool linked;
    HANDLE own = OpenPath(programPath, GENERIC_READ, ANY_SHARING, OPEN_EXISTING, 0, &linked);
    if (own == INVALID_HANDLE_VALUE)
        return 0;
    // The name may lead elsewhere by now: a user who may write the folder
    // can rename a running program's file and put another in its place.
    if (IsRunningImage(own))
        return own;
    CloseHandle(own);
    return 0;
}

// What a path names now, or zero.
static void IdentifyOrZero(const wchar_t* path, FileId* id)
{
    if (path == 0 || !IdentifyPath(path, id))
        ZeroMemory(id, sizeof *id);
}

OwnFilePlace LocateOwnFile(const FileId* program, const wchar_t* movedPath,
                           const wchar_t* programPath)
{
    FileId atMoved;
    FileId atName;
    IdentifyOrZero(movedPath, &atMoved);
    IdentifyOrZero(programPath, &atName);
    return ChooseOwnFilePlace(program, &atMoved, &atName);
}
