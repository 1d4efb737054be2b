#include <windows.h>
#include "list_trust.h"
#include "../../common/text.h"

// Two setups that share a temporary folder would otherwise act on each
// other's list: the second one's start removes the first one's fresh list
// as stale, and the first then honours the second's. The lock is a file
// beside the list, held open without write sharing; the system closes it
// when its holder ends in any way, killed even, and deletes it then.
static const wchar_t LOCK_NAME[] = L"quarn_install_delete_list.lock";
// Set in the engine's environment while this setup holds the lock: a
// setup that the engine starts, directly or further down, must not wait
// for the setup that waits for it.
static const wchar_t LOCK_MARKER[] = L"QUARN_SETUP_LIST_LOCK";
static const DWORD LOCK_WAIT_STEP = 50;
// A holder that ends leaves its lock "delete pending" for a moment while
// someone still reads it; so many steps of that are waited out.
static const unsigned VANISHING_STEPS = 40;
static const unsigned NUMBER_CAPACITY = 16;

static HANDLE OpenLock(const wchar_t* lockPath)
{
    // Emptied, since a lock left by someone else may hold another number.
    return CreateFileW(lockPath, GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, 0,
                       CREATE_ALWAYS,
                       FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT | OUTSIDE_PATH, 0);
}

// This process's number in decimal, as the lock and the marker carry it.
static void ComposeProcessNumber(wchar_t* number)
{
    number[0] = 0;
    AppendDecimal(number, NUMBER_CAPACITY, (int)GetCurrentProcessId());
}

// Writes this process's number, for a setup that waits to name who it
// waits for.
static void WriteHolder(HANDLE lock)
{
    wchar_t number[NUMBER_CAPACITY];
    ComposeProcessNumber(number);
    DWORD written;
    WriteFile(lock, number, TextLength(number) * sizeof(wchar_t), &written, 0);
}

enum Holder { HOLDER_TRUSTED, HOLDER_FOREIGN, HOLDER_VANISHING };

// Who holds the lock. Only a lock that setup's own account, SYSTEM or the
// Administrators made is waited for: anyone may make a file of that name
// in C:\Windows\Temp, and a plain user must not be able to keep a
// privileged setup waiting.
static Holder ReadHolder(const wchar_t* lockPath, int* process)
{
    HANDLE lock = CreateFileW(lockPath, GENERIC_READ | READ_CONTROL,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | OUTSIDE_PATH, 0);
    if (lock == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_ACCESS_DENIED ? HOLDER_VANISHING
                                                                             : HOLDER_FOREIGN;
    }
    BY_HANDLE_FILE_INFORMATION file;
    FileId id;
    Holder holder = GetFileInformationByHandle(lock, &file) && ReadFileId(lock, &id)
            && JudgeOpenList(lock, &file, &id, 0) == LIST_TRUSTED
        ? HOLDER_TRUSTED
        : HOLDER_FOREIGN;
    wchar_t number[NUMBER_CAPACITY];
    DWORD count = 0;
    *process = 0;
    if (ReadFile(lock, number, (NUMBER_CAPACITY - 1) * sizeof(wchar_t), &count, 0)) {
        number[count / sizeof(wchar_t)] = 0;
        *process = ParseDecimal(number);
    }
    CloseHandle(lock);
    return holder;
}

static bool IsStartedByLockHolder()
{
    wchar_t value[NUMBER_CAPACITY];
    DWORD length = GetEnvironmentVariableW(LOCK_MARKER, value, NUMBER_CAPACITY);
    return length != 0 && length < NUMBER_CAPACITY;
}

static void MarkLockHeld()
{
    wchar_t number[NUMBER_CAPACITY];
    ComposeProcessNumber(number);
    SetEnvironmentVariableW(LOCK_MARKER, number);
}

HANDLE TakeListLock(const ListPlaces* places)
{
    wchar_t lockPath[PATH_CAPACITY];
    if (places->count == 0 || !CopyText(lockPath, PATH_CAPACITY, places->folders[0])
        || !AppendText(lockPath, PATH_CAPACITY, LOCK_NAME))
        return 0;
    bool nested = IsStartedByLockHolder();
    bool waitLogged = false;
    unsigned vanishing = 0;
    for (;;) {
        HANDLE lock = OpenLock(lockPath);
        if (lock != INVALID_HANDLE_VALUE) {
            WriteHolder(lock);
            MarkLockHeld();
            Log("delete list lock taken", lockPath);
            return lock;
        }
        DWORD error = GetLastError();
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) {
            LogError("delete list lock not taken, going on without it", error);
            return 0;
        }
        if (nested) {
            Log("delete list lock held by the setup that started this one: going on", 0);
            return 0;
        }
        int process = 0;
        Holder holder = ReadHolder(lockPath, &process);
        if (holder == HOLDER_FOREIGN
            || (holder == HOLDER_VANISHING && ++vanishing > VANISHING_STEPS)) {
            Log("delete list lock held by an untrusted account: going on without it",
                lockPath);
            return 0;
        }
        if (holder == HOLDER_TRUSTED && !waitLogged) {
            LogNumber("waiting for the delete list lock, held by process", process);
            waitLogged = true;
        }
        Sleep(LOCK_WAIT_STEP);
    }
}

void ReleaseListLock(HANDLE lock)
{
    if (lock == 0)
        return;
    CloseHandle(lock);
    SetEnvironmentVariableW(LOCK_MARKER, 0);
    Log("delete list lock released", 0);
}
