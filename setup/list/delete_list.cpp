#include <windows.h>
#include "list_trust.h"
#include "delete_list_lines.h"

// How long the whole pass may wait for files that are in use: it runs
// before setup ends, so the user waits for it.
static const DWORD LIST_PASS_BOUND = 2000;
// Steps in which a list held for a moment is opened again.
static const DWORD LIST_RETRY_STEP = 50;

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

// setup's own file, which is its copy's to remove, and the lists
// themselves: engines naturally list every file of their package.
// What the walk of one list needs besides its lines.
struct KeptFiles {
    FileId ids[1 + LIST_FOLDERS_CAPACITY];
    unsigned count;
    wchar_t folder[PATH_CAPACITY];  // setup's folder, with its trailing backslash
    const wchar_t* programPath;
    bool programFitsCodePage;       // setup's path survives the ANSI code page
    bool engineElevated;
    EngineView view;                // how the engine sees the system folder
    wchar_t windows[PATH_CAPACITY]; // the Windows folder, no backslash at its end
};

// A line of an 8-bit list, made whole, is honoured only where its letters
// cannot have been changed on their way (see MayHonourAnsiLine).
static bool MayHonourLine(const ListLine* line, const KeptFiles* kept, wchar_t* path)
{
    wchar_t full[PATH_CAPACITY];
    DWORD length = GetFullPathNameW(path, PATH_CAPACITY, full, 0);
    if (length == 0 || length >= PATH_CAPACITY)
        return false;
    if (!MayHonourAnsiLine(IsInsideFolder(full, kept->folder),
                           IsPlainAscii(line->bytes, line->length), kept->programFitsCodePage)) {
        Log("line refused: an 8-bit list names it outside setup's folder, in letters that "
            "may not be the engine's; write the list with a byte order mark",
            full);
        return false;
    }
    return CopyText(path, PATH_CAPACITY, full);
}

// The line as the path to delete. A relative line names a file in setup's
// own folder and is joined to it here, never left to the current folder,
// which setup may have failed to change.
static bool ResolveListLine(const ListLine* line, const KeptFiles* kept, wchar_t* path)
{
    wchar_t named[PATH_CAPACITY];
    if (!ConvertListLine(line, named)) {
        Log(line->tooLong ? "line skipped, too long" : "line skipped, no path in its encoding",
            0);
        return false;
    }
    bool joined = IsRelativeListPath(named)
        ? CopyText(path, PATH_CAPACITY, kept->folder) && AppendText(path, PATH_CAPACITY, named)
        : CopyText(path, PATH_CAPACITY, named);
    // A 32-bit engine's System32 is SysWOW64.
    if (!joined || (kept->view == ENGINE_VIEW_32_BIT
                    && !MapForThirtyTwoBitEngine(path, PATH_CAPACITY, kept->windows))) {
        Log("line skipped, too long", named);
        return false;
    }
    return line->encoding != LIST_ANSI || MayHonourLine(line, kept, path);
}

static void DeleteListedFile(const ListLine* line, DWORD deadline, const KeptFiles* kept)
{
    // An empty line names nothing, not even something to report.
    if (!line->tooLong && line->length == 0)
        return;
    wchar_t path[PATH_CAPACITY];
    if (!ResolveListLine(line, kept, path))
        return;
    RemovalOutcome outcome;
    DeleteFileUntil(path, deadline, kept->ids, kept->count, 0, &outcome);
    if (kept->engineElevated && outcome.error == ERROR_ACCESS_DENIED
        && ReadAccountKind() == ACCOUNT_PLAIN)
        outcome.result = REMOVAL_NOT_ELEVATED;
    LogRemoval(&outcome, path);
}

static void LogEncoding(ListEncoding encoding)
{
    Log(encoding == LIST_UTF8    ? "delete list encoding: UTF-8"
        : encoding == LIST_UTF16 ? "delete list encoding: UTF-16 LE"
                                 : "delete list encoding: ANSI",
        0);
}

// One reading of the whole list: a scan of its bytes (scan given), or the
// walk of its lines that deletes what they name (kept given).
struct ListPass {
    Utf8Scan* scan;
    bool marked;             // it starts with a byte order mark
    ListEncoding unmarked;   // what a list without a mark is read as
    DWORD deadline;
    const KeptFiles* kept;
};

// Reads the whole list in pieces, from its start; false when a read fails.
static bool ReadList(HANDLE list, ListPass* pass)
{
    ListLine line;
    StartListLines(&line);
    unsigned char piece[DELETE_LIST_PIECE_SIZE];
    // The first read names the list's start; the others go on from there.
    OVERLAPPED start;
    ZeroMemory(&start, sizeof start);
    OVERLAPPED* at = &start;
    for (;;) {
        DWORD count = 0;
        if (!ReadFile(list, piece, DELETE_LIST_PIECE_SIZE, &count, at)
            && GetLastError() != ERROR_HANDLE_EOF)
            return false;
        at = 0;
        if (count == 0)
            break;
        unsigned position = 0;
        if (!line.started) {
            position = ReadEncodingMark(&line, piece, count);
            pass->marked = position != 0;
            if (!pass->marked)
                line.encoding = pass->unmarked;
            if (pass->kept != 0)
                LogEncoding(line.encoding);
        }
        if (pass->scan != 0) {
            ScanUtf8(pass->scan, piece, count);
            continue;
        }
        while (GatherListLine(&line, piece, count, &position))
            DeleteListedFile(&line, pass->deadline, pass->kept);
    }
    if (pass->kept != 0 && FinishListLines(&line))
        DeleteListedFile(&line, pass->deadline, pass->kept);
    return true;
}

// An engine in a folder whose name the ANSI code page cannot hold writes
// that name with the system's nearest look-alike letters ("Łódź" becomes
// "Lódz"), which may name another folder's files. A UTF-8 code page has no
// look-alikes and holds every name; Windows refuses the flag for it.
static bool FitsAnsiCodePage(const wchar_t* path)
{
    if (GetACP() == CP_UTF8)
        return true;
    char bytes[3 * PATH_CAPACITY];
    BOOL lossy = FALSE;
    int count = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path, -1, bytes, sizeof bytes,
                                    0, &lossy);
    return count > 0 && !lossy;
}

// How a trusted list is read; false when it cannot be read.
static bool ChooseReading(HANDLE list, ListReading* reading)
{
    Utf8Scan scan;
    StartUtf8Scan(&scan);
    ListPass pass = { &scan, false, LIST_ANSI, 0, 0 };
    if (!ReadList(list, &pass))
        return false;
    *reading = ChooseListReading(pass.marked, FinishUtf8Scan(&scan), scan.nonAscii);
    return true;
}

// A switch, not a table of pointers, which would need relocations.
static const char* NameVerdict(ListVerdict verdict)
{
    switch (verdict) {
    case LIST_TRUSTED:
        return "delete list: trusted";
    case LIST_LINKED:
        return "delete list: refused: it has a second name or is a link";
    case LIST_STALE:
        return "delete list: refused: it was there before the engine started";
    case LIST_NO_OWNERS:
        return "delete list: refused: no owners on its volume, setup privileged";
    case LIST_FOREIGN_OWNER:
        return "delete list: refused: its owner is no account setup trusts";
    case LIST_FOREIGN_WRITER:
        return "delete list: refused: others may change it";
    default:
        return "delete list: refused: it cannot be told what it is";
    }
}

bool FindListPlaces(ListPlaces* places)
{
    wchar_t temp[PATH_CAPACITY];
    wchar_t privateFolder[PATH_CAPACITY];
    bool tempKnown = FetchTempFolder(temp);
    bool system = ReadAccountKind() == ACCOUNT_SYSTEM;
    bool privateNamed = system && FetchPrivateTempFolder(privateFolder);
    places->count = ComposeListFolders(
        system, privateNamed ? privateFolder : 0, tempKnown ? temp : 0,
        privateNamed && tempKnown && IsSameFolderPath(privateFolder, temp), places->folders);
    for (unsigned i = 0; i < places->count; ++i)
        Log("delete list folder", places->folders[i]);
    return places->count != 0;
}

// A list that exists before the engine starts cannot be this run's: it is
// left by a run that ended early, or planted by someone who may write the
// temporary folder (every user may write C:\Windows\Temp, setup's
// temporary folder when it runs as SYSTEM). The engine writes a fresh one.
// One that is read-only, as an engine copying a prepared list from a disc
// leaves it, goes too; one that someone holds open stays, and is known
// again by its identity, whatever its name then.
static void RemoveStaleDeleteList(const wchar_t* folder, StaleLists* stale)
{
    wchar_t listPath[PATH_CAPACITY];
    if (!ComposeDeleteListPath(listPath, PATH_CAPACITY, folder))
        return;
    RemovalOutcome removal;
    DeleteFileUntil(listPath, GetTickCount(), 0, 0, 0, &removal);
    if (removal.result == REMOVAL_NOT_FOUND)
        return;
    if (removal.result == REMOVAL_DONE) {
        Log("delete list from before the engine deleted", listPath);
        return;
    }
    LogRemoval(&removal, listPath);
    if (!IdentifyPath(listPath, &stale->ids[stale->count]))
        return;
    Log("stale delete list stays, never honoured", listPath);
    ++stale->count;
}

void RemoveStaleDeleteLists(const ListPlaces* places, StaleLists* stale)
{
    stale->count = 0;
    for (unsigned i = 0; i < places->count; ++i)
        RemoveStaleDeleteList(places->folders[i], stale);
}

// A scanner that looks at the fresh list holds it for a moment: the open is
// tried again within the pass's bound.
static HANDLE OpenList(const wchar_t* listPath, DWORD deadline, bool* linked)
{
    for (;;) {
        HANDLE list = OpenPath(listPath, GENERIC_READ | DELETE | FILE_WRITE_ATTRIBUTES,
                               FILE_SHARE_READ, OPEN_EXISTING, 0, linked);
        if (list != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION
            || (LONG)(GetTickCount() - deadline) >= 0)
            return list;
        Sleep(LIST_RETRY_STEP);
    }
}

// Everything is decided on the one handle opened here, never by the name a
// second time: the list can be swapped under its name in between. A link
// at the list's name is opened itself, and refused. kept holds setup's own
// file and the lists read before; this one is added to it.
static void ProcessDeleteList(const wchar_t* folder, DWORD deadline, const StaleLists* stale,
                              KeptFiles* kept)
{
    wchar_t listPath[PATH_CAPACITY];
    if (!ComposeDeleteListPath(listPath, PATH_CAPACITY, folder))
        return;
    Log("delete list", listPath);
    bool linked;
    HANDLE list = OpenList(listPath, deadline, &linked);
    if (linked) {
        Log(NameVerdict(LIST_LINKED), 0);
        return;
    }
    if (list == INVALID_HANDLE_VALUE) {
        LogError("delete list not opened", GetLastError());
        return;
    }
    BY_HANDLE_FILE_INFORMATION file;
    FileId id;
    // A list that is not ours to honour is not ours to delete either.
    ListVerdict verdict = JudgeOpenList(list, stale, &file, &id);
    if (verdict == LIST_TRUSTED && IsOneOf(&id, kept->ids, kept->count)) {
        Log("delete list read already under another name", 0);
        CloseHandle(list);
        return;
    }
    Log(NameVerdict(verdict), 0);
    bool readWhole = false;
    ListReading reading;
    if (verdict == LIST_TRUSTED) {
        kept->ids[kept->count++] = id;
        ListPass pass = { 0, false, LIST_ANSI, deadline, kept };
        if (ChooseReading(list, &reading)) {
            pass.unmarked = reading == READ_UTF8 ? LIST_UTF8 : LIST_ANSI;
            readWhole = ReadList(list, &pass);
        }
    }
    Refusal refusal;
    bool deleted = MayDeleteList(verdict, readWhole)
        && DeleteOpenFile(list, file.dwFileAttributes, file.nNumberOfLinks, &refusal);
    Log(deleted ? "delete list deleted" : "delete list kept", 0);
    CloseHandle(list);
}

// The engine's bitness against setup's own; the same when it cannot be told.
static EngineView ReadEngineView(HANDLE engine)
{
    BOOL setupUnderWow64 = FALSE;
    BOOL engineUnderWow64 = FALSE;
    if (!IsWow64Process(THIS_PROCESS, &setupUnderWow64) || !IsWow64Process(engine, &engineUnderWow64))
        return ENGINE_VIEW_SAME;
    return ChooseEngineView(sizeof(void*) == 8, setupUnderWow64 != 0, engineUnderWow64 != 0);
}

typedef BOOL (WINAPI* RedirectionOffCall)(void**);
typedef BOOL (WINAPI* RedirectionBackCall)(void*);

// On a 64-bit system the 32-bit setup sees the system folders as they are
// only with the system's redirection turned off for its thread: a 64-bit
// engine's System32 is the real one, and a 32-bit engine's lines are mapped
// to SysWOW64 first. It is put back after the list pass. Results are not
// examined: without the calls the lines are read as setup sees them.
static void* TurnRedirectionOff()
{
    RedirectionOffCall off = (RedirectionOffCall)FindLoadedCall(
        L"kernel32.dll", "Wow64DisableWow64FsRedirection");
    void* state = 0;
    if (off != 0)
        off(&state);
    return state;
}

static void TurnRedirectionBack(void* state)
{
    RedirectionBackCall back = (RedirectionBackCall)FindLoadedCall(
        L"kernel32.dll", "Wow64RevertWow64FsRedirection");
    if (back != 0)
        back(state);
}

void ProcessDeleteLists(const wchar_t* programPath, const ListPlaces* places,
                        const StaleLists* stale, bool engineElevated, HANDLE engine)
{
    DWORD deadline = GetTickCount() + LIST_PASS_BOUND;
    KeptFiles kept;
    kept.count = 0;
    kept.programPath = programPath;
    kept.engineElevated = engineElevated;
    kept.programFitsCodePage = FitsAnsiCodePage(programPath);
    kept.view = ReadEngineView(engine);
    UINT length = GetSystemWindowsDirectoryW(kept.windows, PATH_CAPACITY);
    if (length == 0 || length >= PATH_CAPACITY)
        kept.view = ENGINE_VIEW_SAME;
    bool underWow64 = sizeof(void*) == 4 && kept.view != ENGINE_VIEW_SAME;
    void* redirection = underWow64 ? TurnRedirectionOff() : 0;
    // setup's path always holds a backslash; its folder keeps it.
    CopyText(kept.folder, PATH_CAPACITY, programPath);
    wchar_t* backslash = FindLastBackslash(kept.folder);
    if (backslash != 0)
        backslash[1] = 0;
    if (IdentifyPath(programPath, &kept.ids[kept.count]))
        ++kept.count;
    for (unsigned i = 0; i < places->count; ++i)
        ProcessDeleteList(places->folders[i], deadline, stale, &kept);
    if (underWow64)
        TurnRedirectionBack(redirection);
}
