#include <windows.h>
#include "list_trust.h"
#include "lock_rules.h"
#include "../../common/text.h"

// Two setups that share a temporary folder would otherwise act on each
// other's list: the second one's start removes the first one's fresh list
// as stale, and the first then honours the second's. The lock is a file
// beside the list, made new and held open without delete or write sharing;
// the system deletes it when the last handle to it closes, whoever ends
// and however. The removal copy holds a second handle until the engine has
// ended, so a setup killed while its engine runs still keeps others out
// of the list the engine has yet to write.
static const wchar_t LOCK_NAME[] = L"quarn_install_delete_list.lock";
static const DWORD LOCK_WAIT_STEP = 50;
// How long a setup waits for another package's setup, whose engine may be
// waiting for its user; past it, deployment tools retry on 1618. The bound
// counts time from the first look, whatever the lock does meanwhile: a
// holder that ends leaves its lock "delete pending" for a moment while
// someone still reads it, and such moments are waited out within it.
#ifdef TEST_LOCK_WAIT_BOUND
// A build for the tests only, which wait seconds, not minutes.
static const DWORD LOCK_WAIT_BOUND = TEST_LOCK_WAIT_BOUND;
#else
static const DWORD LOCK_WAIT_BOUND = 10 * 60 * 1000;
#endif

// ProcessBasicInformation's answer, laid out as the system writes it.
struct BasicProcessInformation {
    LONG_PTR exitStatus;
    void* environmentBlock;
    ULONG_PTR affinityMask;
    LONG_PTR basePriority;
    ULONG_PTR process;
    ULONG_PTR parent;
};
typedef LONG (WINAPI* QueryProcessCall)(HANDLE, int, void*, ULONG, ULONG*);

static bool StampProcess(HANDLE process, ProcessStamp* stamp)
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user))
        return false;
    stamp->process = GetProcessId(process);
    stamp->created = (unsigned long long)created.dwHighDateTime << 32 | created.dwLowDateTime;
    return true;
}

// This process, its parent, and theirs, as far as they can be opened: each
// is asked for the number of the process that started it. Elevation makes
// the requesting process the parent, so the chain holds through it.
static unsigned ReadAncestry(ProcessStamp* chain)
{
    QueryProcessCall query = (QueryProcessCall)FindLoadedCall(L"ntdll.dll",
                                                              "NtQueryInformationProcess");
    HANDLE process = THIS_PROCESS;
    unsigned count = 0;
    while (count < ANCESTRY_DEPTH && StampProcess(process, &chain[count])) {
        ++count;
        BasicProcessInformation basic;
        HANDLE parent = query != 0 && query(process, 0, &basic, sizeof basic, 0) >= 0
            ? OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, (DWORD)basic.parent)
            : 0;
        if (process != THIS_PROCESS)
            CloseHandle(process);
        process = parent;
        if (process == 0)
            break;
    }
    if (process != 0 && process != THIS_PROCESS)
        CloseHandle(process);
    return count;
}

// The rights the holder's handle has: every build since the record named
// the handle makes its lock with them.
static const DWORD LOCK_ACCESS = GENERIC_READ | GENERIC_WRITE | DELETE;
static const DWORD LOCK_RIGHTS = FILE_READ_DATA | FILE_WRITE_DATA | DELETE;

// Made new, never opened: a file someone put at the lock's name, a hard
// link to another file among them, is never truncated nor written.
static HANDLE CreateLock(const wchar_t* lockPath)
{
    bool linked;
    return OpenPath(lockPath, LOCK_ACCESS, FILE_SHARE_READ, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE,
                    &linked);
}

// Writes who holds the lock: a setup that finds it taken tells from it
// whether the holder started it, or runs from the same file, and a setup
// the holder started takes a handle of its own to it from the handle's
// value.
static void WriteHolder(HANDLE lock, const FileId* program)
{
    LockRecord record;
    record.program = *program;
    record.handle = (unsigned long long)(ULONG_PTR)lock;
    record.handleKnown = true;
    unsigned char bytes[LOCK_RECORD_SIZE];
    DWORD written;
    if (StampProcess(THIS_PROCESS, &record.holder)) {
        ComposeLockRecord(&record, bytes);
        WriteFile(lock, bytes, LOCK_RECORD_SIZE, &written, 0);
    }
}

// What a setup that finds the lock taken reads of it, on one handle.
struct FoundLock {
    LockFacts facts;
    LockRecord record;
    FileId id;        // the lock's file, as opened
    BY_HANDLE_FILE_INFORMATION file;
    HANDLE leftover;  // open for deleting when nobody holds the file, else 0
    bool vanishing;   // it could not be opened at all
    UnopenedLock unopened;  // why, then
};

// Reads the record from the handle's start, of whichever build.
static bool ReadRecord(HANDLE lock, LockRecord* record)
{
    unsigned char bytes[LOCK_READ_CAPACITY];
    DWORD count = 0;
    OVERLAPPED start;
    ZeroMemory(&start, sizeof start);
    return ReadFile(lock, bytes, sizeof bytes, &count, &start)
        && ReadLockRecord(bytes, count, record);
}

// The holder keeps the file without delete sharing: an open that asks to
// delete it is refused while it is held, and granted for a file that
// someone left behind. Everything else is judged on the handle opened.
// A folder at the lock's name is opened too, and judged as any file there.
// cleared: a leftover was deleted at this name a moment ago. A call of
// its own: inlined into setup's one long run, it would cost more bytes
// than the call does.
__attribute__((noinline)) static void FindLock(const wchar_t* lockPath, const FileId* program,
                                               bool cleared, FoundLock* found)
{
    const DWORD look = GENERIC_READ | READ_CONTROL;
    const DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    bool linked;
    ZeroMemory(found, sizeof *found);
    // With the right to clear a read-only mark: a leftover that carries one
    // is deleted all the same.
    HANDLE lock = OpenPath(lockPath, look | DELETE | FILE_WRITE_ATTRIBUTES, sharing, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, &linked);
    found->facts.held = lock == INVALID_HANDLE_VALUE;
    if (found->facts.held)
        lock = OpenPath(lockPath, look, sharing, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                        &linked);
    // A leftover deleted a moment ago whose name is still there is delete
    // pending: someone still has it open, as a holder's lock while it goes
    // away. Windows refuses to open such a file at all; Wine opens it and
    // takes the delete again and again, which would spin here for as long
    // as it is held. Either way it is waited out as a lock going away.
    else if (cleared) {
        CloseHandle(lock);
        lock = INVALID_HANDLE_VALUE;
        SetLastError(ERROR_DELETE_PENDING);
    }
    // A link at the lock's name, or on its way, is judged at once, as a
    // file someone else made.
    if (lock == INVALID_HANDLE_VALUE) {
        if (linked)
            return;
        DWORD error = GetLastError();
        found->vanishing = true;
        found->unopened = error == ERROR_SHARING_VIOLATION ? UNOPENED_SHARING
            : error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? UNOPENED_GONE
                                                                              : UNOPENED_REFUSED;
        return;
    }
    found->facts.trusted = JudgeOpenList(lock, 0, &found->file, &found->id) == LIST_TRUSTED
        && (found->file.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    found->facts.recordRead = ReadRecord(lock, &found->record);
    found->facts.samePackage = found->facts.recordRead
        && IsSameFileId(&found->record.program, program);
    if (found->facts.recordRead && found->facts.held) {
        ProcessStamp chain[ANCESTRY_DEPTH];
        unsigned count = ReadAncestry(chain);
        found->facts.ancestor = IsHolderAncestor(chain, count, &found->record.holder);
    }
    if (found->facts.held)
        CloseHandle(lock);
    else
        found->leftover = lock;
}

// A lock file that nobody holds: left by a system that did not delete it,
// or made by someone of a trusted account. It goes through the handle
// that was judged, its read-only mark cleared where the system needs that.
// False when it stays: trying again would meet the same refusal.
static bool ClearLeftover(const FoundLock* found)
{
    Refusal refusal;
    if (DeleteOpenFile(found->leftover, found->file.dwFileAttributes,
                       found->file.nNumberOfLinks, &refusal)) {
        Log("delete list lock left behind deleted", 0);
        return true;
    }
    LogError("delete list lock left behind not deleted, going on without the lock",
             refusal.error);
    return false;
}

// Whether the process a lock names still runs: the same number and the
// same creation time.
static bool IsStillRunning(const ProcessStamp* stamp)
{
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                 stamp->process);
    if (process == 0)
        return false;
    ProcessStamp found;
    bool running = StampProcess(process, &found) && found.created == stamp->created
        && WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

// "<event>: process <number>, still running" (or "ended"): a lock held past
// its holder's end is held by a process the holder started.
static void LogHolder(const char* event, const ProcessStamp* holder)
{
    wchar_t text[64] = L"process ";
    AppendDecimal(text, 64, (int)holder->process);
    AppendText(text, 64, IsStillRunning(holder) ? L", still running"
                                                : L", ended; a process it started holds the lock");
    Log(event, text);
}

// NtQueryObject's answer about a handle: what it grants, and what kind of
// object it leads to. Neither question reaches the object itself.
struct ObjectBasics {
    ULONG attributes;
    ACCESS_MASK granted;
    ULONG counts[10];
    LARGE_INTEGER created;
};
struct ObjectKind {
    USHORT length;
    USHORT capacity;
    const wchar_t* name;
    ULONG rest[24];
    wchar_t room[32];
};
typedef LONG (WINAPI* QueryObjectCall)(HANDLE, int, void*, ULONG, ULONG*);
static const int OBJECT_BASICS = 0;  // ObjectBasicInformation
static const int OBJECT_KIND = 2;    // ObjectTypeInformation

// Whether a handle taken from another process may be the holder's handle
// to a lock: a file object, granted what every lock is made with. Asked
// without any I/O on it: a handle to a pipe that someone reads from
// synchronously would hold every question on it until the read ends, and
// a pipe is a file object too, but none is opened for deleting.
static bool MayBeLockHandle(HANDLE handle)
{
    QueryObjectCall query = (QueryObjectCall)FindLoadedCall(L"ntdll.dll", "NtQueryObject");
    ObjectBasics basics;
    ObjectKind kind;
    if (query == 0 || query(handle, OBJECT_BASICS, &basics, sizeof basics, 0) < 0
        || (basics.granted & LOCK_RIGHTS) != LOCK_RIGHTS
        || query(handle, OBJECT_KIND, &kind, sizeof kind, 0) < 0)
        return false;
    const wchar_t file[] = L"File";
    if (kind.name == 0 || kind.length != 4 * sizeof(wchar_t))
        return false;
    for (unsigned i = 0; i < 4; ++i)
        if (kind.name[i] != file[i])
            return false;
    return true;
}

// A setup started by the holder takes a handle of its own to the very lock
// the holder holds, and lends it to its copy: the lock then stays taken
// while this setup's engine runs, even past the end of the setups that
// started it. The handle comes from the holder's process, checked to be
// the one the record names, and is used only if it leads to the lock's
// file as found. 0 when any of that cannot be had; the log says which.
static HANDLE ShareHoldersLock(const FoundLock* found)
{
    if (!found->record.handleKnown) {
        Log("delete list lock not shared: its holder is of an earlier build, which names no "
            "handle",
            0);
        return 0;
    }
    HANDLE holder = OpenProcess(PROCESS_DUP_HANDLE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                found->record.holder.process);
    ProcessStamp stamp;
    HANDLE shared = 0;
    if (holder != 0 && StampProcess(holder, &stamp)
        && stamp.created == found->record.holder.created)
        DuplicateHandle(holder, (HANDLE)(ULONG_PTR)found->record.handle, THIS_PROCESS, &shared, 0,
                        FALSE, DUPLICATE_SAME_ACCESS);
    if (holder != 0)
        CloseHandle(holder);
    if (shared == 0) {
        Log("delete list lock not shared: the holder's handle cannot be had", 0);
        return 0;
    }
    FileId id;
    if (!MayBeLockHandle(shared) || !ReadFileId(shared, &id) || !IsSameFileId(&id, &found->id)) {
        CloseHandle(shared);
        Log("delete list lock not shared: the handle its record names leads elsewhere", 0);
        return 0;
    }
    Log("delete list lock shared for this setup's engine", 0);
    return shared;
}

// Waits, goes on or gives up, as the found lock asks. True to try taking
// it again; false with the outcome to end with.
static bool FollowLock(const wchar_t* lockPath, FoundLock* found, bool* waitLogged,
                       ListLockOutcome* ending, HANDLE* lock)
{
    switch (DecideLockStep(&found->facts)) {
    case LOCK_GO_WITHOUT:
        Log("delete list lock made or linked by an untrusted account, or no file: going on "
            "without it",
            lockPath);
        *ending = LIST_LOCK_NONE;
        return false;
    case LOCK_NESTED:
        LogHolder("delete list lock held by a setup that started this one", &found->record.holder);
        *lock = ShareHoldersLock(found);
        *ending = LIST_LOCK_NESTED;
        return false;
    case LOCK_CLEAR_LEFTOVER:
        *ending = LIST_LOCK_NONE;
        return ClearLeftover(found);
    case LOCK_ALREADY_RUNNING:
        if (found->facts.recordRead)
            LogHolder(found->facts.samePackage ? "this package's setup runs already"
                                               : "delete list lock still held",
                      &found->record.holder);
        else
            Log("delete list lock still held, its record unread", lockPath);
        *ending = LIST_LOCK_BUSY;
        return false;
    default:
        if (!*waitLogged && found->facts.recordRead)
            LogHolder("waiting for the delete list lock, held by", &found->record.holder);
        else if (!*waitLogged)
            Log("waiting for the delete list lock, its record unread", lockPath);
        *waitLogged = true;
        Sleep(LOCK_WAIT_STEP);
        return true;
    }
}

ListLockOutcome TakeListLock(const ListPlaces* places, const wchar_t* programPath, HANDLE* lock)
{
    *lock = 0;
    wchar_t lockPath[PATH_CAPACITY];
    if (places->count == 0 || !CopyText(lockPath, PATH_CAPACITY, places->folders[0])
        || !AppendText(lockPath, PATH_CAPACITY, LOCK_NAME))
        return LIST_LOCK_NONE;
    FileId program;
    if (!IdentifyPath(programPath, &program))
        ZeroMemory(&program, sizeof program);
    DWORD start = GetTickCount();
    DWORD unopenedSince = 0;
    bool unopened = false;
    bool waitLogged = false;
    bool cleared = false;
    ListLockOutcome ending = LIST_LOCK_NONE;
    for (;;) {
        HANDLE created = CreateLock(lockPath);
        if (created != INVALID_HANDLE_VALUE) {
            WriteHolder(created, &program);
            Log("delete list lock taken", lockPath);
            *lock = created;
            ending = LIST_LOCK_TAKEN;
            break;
        }
        DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_SHARING_VIOLATION
            && error != ERROR_ACCESS_DENIED) {
            LogError("delete list lock not taken, going on without it", error);
            break;
        }
        FoundLock found;
        FindLock(lockPath, &program, cleared, &found);
        DWORD waited = GetTickCount() - start;
        if (found.vanishing) {
            if (!unopened)
                unopenedSince = GetTickCount();
            unopened = true;
            if (DecideUnopenedStep(found.unopened, GetTickCount() - unopenedSince) == LOCK_WAIT) {
                Sleep(LOCK_WAIT_STEP);
                continue;
            }
            Log(found.unopened == UNOPENED_SHARING
                    ? "delete list lock held so that nobody may read it: going on without it"
                    : "delete list lock cannot be opened still, nobody can judge it: going on "
                      "without it",
                lockPath);
            break;
        }
        unopened = false;
        found.facts.waited = waited;
        found.facts.bound = LOCK_WAIT_BOUND;
        bool again = FollowLock(lockPath, &found, &waitLogged, &ending, lock);
        cleared = found.leftover != 0;
        if (cleared)
            CloseHandle(found.leftover);
        if (!again)
            break;
    }
    DWORD waited = GetTickCount() - start;
    if (waitLogged || waited >= LOCK_WAIT_STEP)
        LogNumber("milliseconds waited for the delete list lock", (int)waited);
    return ending;
}

void ReleaseListLock(HANDLE lock)
{
    if (lock == 0)
        return;
    CloseHandle(lock);
    Log("delete list lock released", 0);
}
