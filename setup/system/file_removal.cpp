#include <windows.h>
#include "../setup.h"

// A virus scanner or an indexer often opens a program file for a moment
// right after the program ends; deletes are retried in steps of this size.
static const DWORD RETRY_STEP = 50;

// Everything a delete needs, on one handle: the path is looked up once, so
// a link placed in a parent folder meanwhile cannot lead a later step to
// another file. A link itself is opened, never what it points to.
static const DWORD DELETE_ACCESS = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
static const DWORD ANY_SHARING = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
static const DWORD THE_ENTRY_ITSELF = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;

DWORD ClearReadOnly(const wchar_t* path)
{
    DWORD attributes = GetFileAttributesW(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        SetFileAttributesW(path, attributes & ~FILE_ATTRIBUTE_READONLY);
    return attributes;
}

void ReadFileId(const BY_HANDLE_FILE_INFORMATION* file, FileId* id)
{
    id->volume = file->dwVolumeSerialNumber;
    id->indexHigh = file->nFileIndexHigh;
    id->indexLow = file->nFileIndexLow;
}

bool IdentifyFile(const wchar_t* path, BY_HANDLE_FILE_INFORMATION* file)
{
    HANDLE opened = CreateFileW(path, FILE_READ_ATTRIBUTES, ANY_SHARING, 0, OPEN_EXISTING,
                                THE_ENTRY_ITSELF, 0);
    if (opened == INVALID_HANDLE_VALUE)
        return false;
    bool known = GetFileInformationByHandle(opened, file) != 0;
    CloseHandle(opened);
    return known;
}

bool IsOneOf(const BY_HANDLE_FILE_INFORMATION* file, const FileId* ids, unsigned count)
{
    FileId id;
    ReadFileId(file, &id);
    for (unsigned i = 0; i < count; ++i)
        if (ids[i].volume == id.volume && ids[i].indexHigh == id.indexHigh
            && ids[i].indexLow == id.indexLow)
            return true;
    return false;
}

// Attributes of 0 would mean "leave them as they are".
static void SetAttributes(HANDLE file, DWORD attributes)
{
    FILE_BASIC_INFO basic;
    ZeroMemory(&basic, sizeof basic);
    basic.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
}

bool DeleteOpenFile(HANDLE file, DWORD attributes)
{
    // Packages copied from a disc carry the read-only mark on every file,
    // and the system refuses to delete a file that has it.
    bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (readOnly)
        SetAttributes(file, attributes & ~FILE_ATTRIBUTE_READONLY);
    FILE_DISPOSITION_INFO disposition = { TRUE };
    if (SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition))
        return true;
    // A file that stays keeps its mark.
    DWORD error = GetLastError();
    if (readOnly)
        SetAttributes(file, attributes);
    SetLastError(error);
    return false;
}

static RemovalResult ClassifyFailure(DWORD error)
{
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        return REMOVAL_NOT_FOUND;
    // The system's answers that a moment later may be different.
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED)
        return REMOVAL_IN_USE;
    return REMOVAL_FAILED;
}

// setup's own running program and the list setup holds cannot be opened for
// deleting; telling them at once spares the retries. Nothing is deleted on
// this answer, so a name swapped meanwhile can only be passed over.
static RemovalResult ClassifyRefusal(const wchar_t* path, DWORD error, const FileId* kept,
                                     unsigned keptCount)
{
    RemovalResult result = ClassifyFailure(error);
    BY_HANDLE_FILE_INFORMATION file;
    if (result == REMOVAL_IN_USE && keptCount != 0 && IdentifyFile(path, &file)
        && IsOneOf(&file, kept, keptCount))
        return REMOVAL_KEPT;
    return result;
}

static RemovalResult DeleteOnce(const wchar_t* path, const FileId* kept, unsigned keptCount)
{
    HANDLE file = CreateFileW(path, DELETE_ACCESS, ANY_SHARING, 0, OPEN_EXISTING, THE_ENTRY_ITSELF,
                              0);
    if (file == INVALID_HANDLE_VALUE)
        return ClassifyRefusal(path, GetLastError(), kept, keptCount);
    BY_HANDLE_FILE_INFORMATION info;
    RemovalResult result;
    if (!GetFileInformationByHandle(file, &info))
        result = REMOVAL_FAILED;
    else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        result = REMOVAL_FOLDER;
    else if (IsOneOf(&info, kept, keptCount))
        result = REMOVAL_KEPT;
    else if (DeleteOpenFile(file, info.dwFileAttributes))
        result = REMOVAL_DONE;
    else
        result = ClassifyFailure(GetLastError());
    CloseHandle(file);
    return result;
}

// Texts are chosen by a switch rather than looked up in a table of
// pointers: such a table would need relocations, which the program has none of.
static const wchar_t* NameRemoval(RemovalResult result)
{
    switch (result) {
    case REMOVAL_DONE:
        return L"deleted";
    case REMOVAL_NOT_FOUND:
        return L"not found";
    case REMOVAL_IN_USE:
        return L"still in use after the retries";
    case REMOVAL_FOLDER:
        return L"skipped, a folder";
    case REMOVAL_KEPT:
        return L"skipped, setup itself or the list";
    default:
        return L"not deleted";
    }
}

void LogRemoval(RemovalResult result, const wchar_t* path)
{
    Log(NameRemoval(result), path);
}

RemovalResult DeleteFileUntil(const wchar_t* path, DWORD deadline, const FileId* kept,
                              unsigned keptCount)
{
    for (;;) {
        RemovalResult result = DeleteOnce(path, kept, keptCount);
        if (result != REMOVAL_IN_USE || (LONG)(GetTickCount() - deadline) >= 0)
            return result;
        Sleep(RETRY_STEP);
    }
}
