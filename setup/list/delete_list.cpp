#include <windows.h>
#include "list_trust.h"
#include "delete_list_lines.h"

// How long the whole pass may wait, in all, for files that are in use: it
// runs before setup ends, so the user waits for it.
static const DWORD LIST_PASS_BOUND = 2000;
// Steps in which a list held for a moment is opened again.
static const DWORD LIST_RETRY_STEP = 50;

// A listed file that is missing or stays in use simply stays, and the walk
// goes on; only the log tells.

static const char TOO_LONG_TEXT[] = "line skipped, longer than the 259 characters of a path";

// The line as a path. ANSI and UTF-8 lines go through the system's converter,
// which refuses a sequence that is not valid in the encoding: such a line is
// skipped, never deleted under a guessed name. False when it names no path,
// tooLong saying whether for its length.
static bool ConvertListLine(const ListLine* line, wchar_t* path, bool* tooLong)
{
    *tooLong = line->tooLong
        || (line->encoding == LIST_UTF16 && line->length / 2 >= PATH_CAPACITY);
    if (*tooLong)
        return false;
    if (line->encoding == LIST_UTF16)
        return CopyUtf16Line(line, path, PATH_CAPACITY);
    // An empty line never comes here; the converter refuses one anyway.
    UINT codePage = line->encoding == LIST_UTF8 ? CP_UTF8 : CP_ACP;
    int units = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, (const char*)line->bytes,
                                    (int)line->length, path, PATH_CAPACITY - 1);
    *tooLong = units <= 0 && GetLastError() == ERROR_INSUFFICIENT_BUFFER;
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

static unsigned MakeWhole(const wchar_t* path, wchar_t* whole, unsigned capacity)
{
    return GetFullPathNameW(path, capacity, whole, 0);
}

// The line as the path to delete. A relative line names a file in setup's
// own folder and is joined to it here, never left to the current folder,
// which setup may have failed to change; the whole is made whole before a
// 32-bit engine's System32 is taken as SysWOW64. A line of an 8-bit list
// is honoured only where its letters cannot have been changed on their way
// (see MayHonourAnsiLine), judged on the path made whole.
static bool ResolveListLine(const ListLine* line, const KeptFiles* kept, wchar_t* path)
{
    wchar_t named[PATH_CAPACITY];
    bool tooLong;
    if (!ConvertListLine(line, named, &tooLong)) {
        Log(tooLong ? TOO_LONG_TEXT : "line skipped, no path in its encoding", 0);
        return false;
    }
    bool inside = false;
    if (!ResolveEngineLine(named, kept->folder, kept->view, kept->windows, MakeWhole, path,
                           &inside)) {
        Log(TOO_LONG_TEXT, named);
        return false;
    }
    if (line->encoding == LIST_ANSI
        && !MayHonourAnsiLine(inside, IsPlainAscii(line->bytes, line->length),
                              kept->programFitsCodePage)) {
        Log("line refused: an 8-bit list names it outside setup's folder, in letters that "
            "may not be the engine's; write the list with a byte order mark",
            path);
        return false;
    }
    return true;
}

static void DeleteListedFile(const ListLine* line, DWORD* waitLeft, const KeptFiles* kept)
{
    // An empty line names nothing, not even something to report.
    if (!line->tooLong && line->length == 0)
        return;
    wchar_t path[PATH_CAPACITY];
    if (!ResolveListLine(line, kept, path))
        return;
    RemovalOutcome outcome;
    DeleteFileUntil(path, waitLeft, kept->ids, kept->count, 0, &outcome);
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
    DWORD* waitLeft;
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
            DeleteListedFile(&line, pass->waitLeft, pass->kept);
    }
    if (pass->kept != 0 && FinishListLines(&line))
        DeleteListedFile(&line, pass->waitLeft, pass->kept);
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

bool IsSixtyFourBitSystem()
{
    BOOL underWow64 = FALSE;
    return sizeof(void*) == 8 || (IsWow64Process(THIS_PROCESS, &underWow64) && underWow64);
}

bool FindListPlaces(ListPlaces* places)
{
    wchar_t temp[PATH_CAPACITY];
    wchar_t privateFolder[PATH_CAPACITY];
    wchar_t named[LIST_NAMED_CAPACITY][PATH_CAPACITY];
    bool tempKnown = FetchTempFolder(temp);
    bool system = ReadAccountKind() == ACCOUNT_SYSTEM;
    bool privateNamed = system && FetchPrivateTempFolder(privateFolder);
    unsigned count = ComposeListFolders(
        system, privateNamed ? privateFolder : 0, tempKnown ? temp : 0,
        privateNamed && tempKnown && IsSameFolderPath(privateFolder, temp), named);
    // Without the Windows folder, no folder has a twin.
    wchar_t windows[PATH_CAPACITY];
    UINT length = GetSystemWindowsDirectoryW(windows, PATH_CAPACITY);
    places->count = ComposeListFolderViews(named, count,
                                           IsSixtyFourBitSystem() && length != 0
                                               && length < PATH_CAPACITY,
                                           windows, places->folders, places->views);
    for (unsigned i = 0; i < places->count; ++i)
        Log(places->views[i] == LIST_VIEW_32_BIT ? "delete list folder of 32-bit engines"
                                                 : "delete list folder",
            places->folders[i]);
    return places->count != 0;
}

// A folder at the list's name keeps every engine from writing its list
// there; any user may make one in C:\Windows\Temp. An empty one goes,
// opened through the walk and removed by its handle, so that a folder put
// there meanwhile with something in it stays; a folder with content is
// someone's, and stays, logged.
static void RemovePlantedFolder(const wchar_t* listPath)
{
    BY_HANDLE_FILE_INFORMATION info;
    HANDLE folder = OpenFolderToRemove(listPath, &info);
    bool removed = folder != INVALID_HANDLE_VALUE
        && RemoveOpenFolder(folder, listPath, info.dwFileAttributes) == 0;
    Log(removed ? "empty folder at the delete list's name removed"
                : "a folder at the delete list's name stays, not empty or not removable: the "
                  "engine cannot write its list",
        listPath);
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
    DWORD noWait = 0;
    DeleteFileUntil(listPath, &noWait, 0, 0, 0, &removal);
    if (removal.result == REMOVAL_FOLDER) {
        RemovePlantedFolder(listPath);
        return;
    }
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

// Side lists, "<list>.<number>", that nested setups killed before they put
// an outer list back left: with the lock held, no run is under way that
// could put one back, so each is deleted unread. None is ever honoured.
static void RemoveSideLists(const wchar_t* folder)
{
    wchar_t pattern[PATH_CAPACITY];
    wchar_t path[PATH_CAPACITY];
    if (!ComposeDeleteListPath(pattern, PATH_CAPACITY, folder)
        || !AppendText(pattern, PATH_CAPACITY, L".*"))
        return;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(pattern, &entry);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        RemovalOutcome removal;
        if (!IsSideListName(entry.cFileName) || !CopyText(path, PATH_CAPACITY, folder)
            || !AppendText(path, PATH_CAPACITY, entry.cFileName))
            continue;
        DWORD noWait = 0;
        DeleteFileUntil(path, &noWait, 0, 0, 0, &removal);
        if (removal.result == REMOVAL_DONE)
            Log("side list left by a setup that was cut short deleted unread", path);
        else
            LogRemoval(&removal, path);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
}

void RemoveStaleDeleteLists(const ListPlaces* places, bool ownsLock, StaleLists* stale)
{
    stale->count = 0;
    for (unsigned i = 0; i < places->count; ++i) {
        RemoveStaleDeleteList(places->folders[i], stale);
        if (ownsLock)
            RemoveSideLists(places->folders[i]);
    }
}

// A scanner that looks at the fresh list holds it for a moment: the open is
// tried again within the pass's bound.
static HANDLE OpenList(const wchar_t* listPath, DWORD* waitLeft, bool* linked)
{
    for (;;) {
        HANDLE list = OpenPath(listPath, GENERIC_READ | DELETE | FILE_WRITE_ATTRIBUTES,
                               FILE_SHARE_READ, OPEN_EXISTING, 0, linked);
        if (list != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION
            || *waitLeft == 0)
            return list;
        WaitOneStep(waitLeft, LIST_RETRY_STEP);
    }
}

// Everything is decided on the one handle opened here, never by the name a
// second time: the list can be swapped under its name in between. A link
// at the list's name is opened itself, and refused. kept holds setup's own
// file and the lists read before; this one is added to it.
static void ProcessDeleteList(const wchar_t* folder, DWORD* waitLeft, const StaleLists* stale,
                              KeptFiles* kept)
{
    wchar_t listPath[PATH_CAPACITY];
    if (!ComposeDeleteListPath(listPath, PATH_CAPACITY, folder))
        return;
    Log("delete list", listPath);
    bool linked;
    HANDLE list = OpenList(listPath, waitLeft, &linked);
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
        ListPass pass = { 0, false, LIST_ANSI, waitLeft, kept };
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

// Results are not examined: without the calls the folders are read as
// setup sees them.
void EnterNativeView(NativeView* view)
{
    view->entered = sizeof(void*) == 4 && IsSixtyFourBitSystem();
    view->state = 0;
    RedirectionOffCall off = view->entered ? (RedirectionOffCall)FindLoadedCall(
                                                 L"kernel32.dll", "Wow64DisableWow64FsRedirection")
                                           : 0;
    view->entered = off != 0 && off(&view->state);
}

void LeaveNativeView(NativeView* view)
{
    RedirectionBackCall back = view->entered ? (RedirectionBackCall)FindLoadedCall(
                                                   L"kernel32.dll", "Wow64RevertWow64FsRedirection")
                                             : 0;
    if (back != 0)
        back(view->state);
    view->entered = false;
}

void ProcessDeleteLists(const wchar_t* programPath, const FileId* program,
                        const ListPlaces* places, const StaleLists* stale, bool engineElevated,
                        HANDLE engine)
{
    // Shared by every file of every list: a file held late in a long list
    // still gets its retries, and the pass ends within its own work and
    // this much waiting.
    DWORD waitLeft = LIST_PASS_BOUND;
    KeptFiles kept;
    kept.count = 0;
    kept.programPath = programPath;
    kept.engineElevated = engineElevated;
    kept.programFitsCodePage = FitsAnsiCodePage(programPath);
    kept.view = ReadEngineView(engine);
    UINT length = GetSystemWindowsDirectoryW(kept.windows, PATH_CAPACITY);
    if (length == 0 || length >= PATH_CAPACITY)
        kept.view = ENGINE_VIEW_SAME;
    // setup's path always holds a backslash; its folder keeps it.
    CopyText(kept.folder, PATH_CAPACITY, programPath);
    wchar_t* backslash = FindLastBackslash(kept.folder);
    if (backslash != 0)
        backslash[1] = 0;
    // The file setup runs from, wherever its name leads by now.
    kept.ids[kept.count] = *program;
    if (IsKnownFileId(program))
        ++kept.count;
    // The folders the engine wrote into, in its own view.
    unsigned char engineView = kept.view == ENGINE_VIEW_32_BIT ? LIST_VIEW_32_BIT
                                                               : LIST_VIEW_NATIVE;
    KeepWalkedFolders(true);
    for (unsigned i = 0; i < places->count; ++i)
        if ((places->views[i] & engineView) != 0)
            ProcessDeleteList(places->folders[i], &waitLeft, stale, &kept);
    KeepWalkedFolders(false);
}
