#include <windows.h>
#include "../setup.h"
#include "../command_lines.h"
#include "delete_list_lines.h"

// How long the whole pass may wait for files that are in use: it runs
// before setup ends, so the user waits for it.
static const DWORD LIST_PASS_BOUND = 2000;

// A listed file that is missing or stays in use simply stays, and the walk
// goes on; only the log tells.

// The line as a path. ANSI and UTF-8 lines go through the system's converter,
// which refuses a sequence that is not valid in the encoding: such a line is
// skipped, never deleted under a guessed name.
static bool ConvertListLine(const ListLine* line, wchar_t* path)
{
    if (line->encoding == LIST_UTF16)
        return CopyUtf16Line(line, path, PATH_CAPACITY);
    // An empty line never comes here; the converter refuses one anyway.
    if (line->tooLong)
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
    // An empty line names nothing, not even something to report.
    if (!line->tooLong && line->length == 0)
        return;
    wchar_t path[PATH_CAPACITY];
    if (ConvertListLine(line, path))
        LogRemoval(DeleteFileUntil(path, deadline, kept->ids, kept->count), path);
    else
        Log(line->tooLong ? L"line skipped, too long" : L"line skipped, no path in its encoding",
            0);
}

static void LogEncoding(ListEncoding encoding)
{
    Log(L"delete list encoding",
        encoding == LIST_UTF8 ? L"UTF-8" : encoding == LIST_UTF16 ? L"UTF-16 LE" : L"ANSI");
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
        if (!line.started) {
            position = ReadEncodingMark(&line, piece, count);
            LogEncoding(line.encoding);
        }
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

// A switch, not a table of pointers, which would need relocations.
static const wchar_t* NameVerdict(ListVerdict verdict)
{
    switch (verdict) {
    case LIST_TRUSTED:
        return L"trusted";
    case LIST_LINKED:
        return L"refused: it has a second name or is a link";
    case LIST_STALE:
        return L"refused: it was there before the engine started";
    case LIST_NO_OWNERS:
        return L"refused: its volume keeps no owners, and setup is elevated or SYSTEM";
    case LIST_FOREIGN_OWNER:
        return L"refused: its owner is not setup's account, SYSTEM or the Administrators";
    case LIST_FOREIGN_WRITER:
        return L"refused: others may change it";
    default:
        return L"refused: it cannot be told what it is";
    }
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
    if (removal == REMOVAL_NOT_FOUND)
        return false;
    LogRemoval(removal, listPath);
    BY_HANDLE_FILE_INFORMATION file;
    if (removal == REMOVAL_DONE || !IdentifyFile(listPath, &file))
        return false;
    Log(L"delete list from before the engine stays; it will not be honoured", 0);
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
    Log(L"delete list", listPath);
    HANDLE list = CreateFileW(listPath, GENERIC_READ | DELETE | FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ, 0, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT, 0);
    if (list == INVALID_HANDLE_VALUE) {
        LogError(L"delete list not opened", GetLastError());
        return;
    }
    BY_HANDLE_FILE_INFORMATION file;
    // A list that is not ours to honour is not ours to delete either.
    ListVerdict verdict = GetFileInformationByHandle(list, &file)
        ? JudgeOpenList(list, &file, stale)
        : LIST_UNREADABLE;
    Log(L"delete list", NameVerdict(verdict));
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
    bool deleted = MayDeleteList(verdict, readWhole) && DeleteOpenFile(list, file.dwFileAttributes);
    Log(deleted ? L"delete list deleted" : L"delete list kept", 0);
    CloseHandle(list);
}
