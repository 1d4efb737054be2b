#include <windows.h>
#include "setup.h"

// A virus scanner or an indexer often opens a program file for a moment
// right after the program ends; deletes are retried in steps of this size.
static const DWORD RETRY_STEP = 50;

DWORD ClearReadOnly(const wchar_t* path)
{
    DWORD attributes = GetFileAttributesW(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        SetFileAttributesW(path, attributes & ~FILE_ATTRIBUTE_READONLY);
    return attributes;
}

// The system's answers that a moment later may be different.
static bool MayPass(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED;
}

bool DeleteFileUntil(const wchar_t* path, DWORD deadline)
{
    // Packages copied from a disc carry the read-only mark on every file,
    // and the system refuses to delete a file that has it.
    DWORD attributes = ClearReadOnly(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    for (;;) {
        if (DeleteFileW(path))
            return true;
        if (!MayPass(GetLastError()) || (LONG)(GetTickCount() - deadline) >= 0)
            break;
        Sleep(RETRY_STEP);
    }
    // A file that stays keeps its mark.
    SetFileAttributesW(path, attributes);
    return false;
}
