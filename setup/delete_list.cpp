#include <windows.h>
#include "setup.h"
#include "command_lines.h"
#include "delete_list_lines.h"

// How long the whole pass may wait for files that are in use: it runs
// before setup ends, so the user waits for it.
static const DWORD LIST_PASS_BOUND = 2000;

// Results of deletions are not examined in this file: a listed file that is
// missing or stays in use simply stays, and the walk goes on.

// The line as a path. ANSI and UTF-8 lines go through the system's converter,
// which refuses a sequence that is not valid in the encoding: such a line is
// skipped, never deleted under a guessed name.
static bool ConvertListLine(const ListLine* line, wchar_t* path)
{
    if (line->encoding == LIST_UTF16)
        return CopyUtf16Line(line, path, PATH_CAPACITY);
    if (line->tooLong || line->length == 0)
        return false;
    UINT codePage = line->encoding == LIST_UTF8 ? CP_UTF8 : CP_ACP;
    int units = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, (const char*)line->bytes,
                                    (int)line->length, path, PATH_CAPACITY - 1);
    if (units <= 0)
        return false;
    path[units] = 0;
    return true;
}

// setup's own file, which is its copy's to remove, and the list itself:
// engines naturally list every file of their package.
struct KeptFiles {
    FileId ids[2];
    unsigned count;
};

static void DeleteListedFile(const ListLine* line, DWORD deadline, const KeptFiles* kept)
{
    wchar_t path[PATH_CAPACITY];
    if (ConvertListLine(line, path))
        DeleteFileUntil(path, deadline, kept->ids, kept->count);
}

// Reads the whole list in pieces; false when a read fails.
static bool DeleteListedFiles(HANDLE list, const KeptFiles* kept)
{
    DWORD deadline = GetTickCount() + LIST_PASS_BOUND;
    ListLine line;
    StartListLines(&line);
    unsigned char piece[DELETE_LIST_PIECE_SIZE];
    for (;;) {
        DWORD count = 0;
        if (!ReadFile(list, piece, DELETE_LIST_PIECE_SIZE, &count, 0))
            return false;
        if (count == 0)
            break;
        unsigned position = 0;
        while (GatherListLine(&line, piece, count, &position))
            DeleteListedFile(&line, deadline, kept);
    }
    if (FinishListLines(&line))
        DeleteListedFile(&line, deadline, kept);
    return true;
}

static bool ComposeListPath(wchar_t* listPath)
{
    wchar_t tempFolder[PATH_CAPACITY];
    return FetchTempFolder(tempFolder)
        && ComposeDeleteListPath(listPath, PATH_CAPACITY, tempFolder);
}

// A list that exists before the engine starts cannot be this run's: it is
// left by a run that ended early, or planted by someone who may write the
// temporary folder (every user may write C:\Windows\Temp, setup's
// temporary folder when it runs as SYSTEM). The engine writes a fresh one.
// One that is read-only, as an engine copying a prepared list from a disc
// leaves it, goes too; one that someone holds open stays, and is known
// again by its identity, whatever its name then.
bool RemoveStaleDeleteList(FileId* stale)
{
    wchar_t listPath[PATH_CAPACITY];
    if (!ComposeListPath(listPath))
        return false;
    RemovalResult removal = DeleteFileUntil(listPath, GetTickCount(), 0, 0);
    BY_HANDLE_FILE_INFORMATION file;
    if (removal == REMOVAL_DONE || removal == REMOVAL_NOT_FOUND || !IdentifyFile(listPath, &file))
        return false;
    ReadFileId(&file, stale);
    return true;
}

// Everything is decided on the one handle opened here, never by the name a
// second time: the list can be swapped under its name in between. A link
// at the list's name is opened itself, and refused.
void ProcessDeleteList(const wchar_t* programPath, const FileId* stale)
{
    wchar_t listPath[PATH_CAPACITY];
    if (!ComposeListPath(listPath))
        return;
    HANDLE list = CreateFileW(listPath, GENERIC_READ | DELETE | FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ, 0, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT, 0);
    if (list == INVALID_HANDLE_VALUE)
        return;
    BY_HANDLE_FILE_INFORMATION file;
    // A list that is not ours to honour is not ours to delete either.
    ListVerdict verdict = GetFileInformationByHandle(list, &file)
        ? JudgeOpenList(list, &file, stale)
        : LIST_UNREADABLE;
    bool readWhole = false;
    if (verdict == LIST_TRUSTED) {
        KeptFiles kept;
        ReadFileId(&file, &kept.ids[0]);
        kept.count = 1;
        BY_HANDLE_FILE_INFORMATION program;
        if (IdentifyFile(programPath, &program))
            ReadFileId(&program, &kept.ids[kept.count++]);
        readWhole = DeleteListedFiles(list, &kept);
    }
    if (MayDeleteList(verdict, readWhole))
        DeleteOpenFile(list, file.dwFileAttributes);
    CloseHandle(list);
}
