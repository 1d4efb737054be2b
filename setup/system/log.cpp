#include <windows.h>
#include "system.h"
#include "log_lines.h"
#include "../../common/text.h"

// UTF-8 takes at most three bytes for each UTF-16 unit.
static const unsigned LOG_BYTES_CAPACITY = 3 * LOG_LINE_CAPACITY;

static const wchar_t LOG_VARIABLE[] = L"SETUP_LOG";
// How long a line waits for a log that another process holds and nobody
// writes to: setup and its copy each write a line in well under a
// millisecond. A log held longer without growing is held by another
// program, and each line would wait for it.
static const DWORD LOG_WAIT_BOUND = 60;
// How long a line waits, in all, while other setups keep writing to the log.
static const DWORD LOG_WRITERS_BOUND = 1000;

// The log's size as its folder lists it, without opening it; 0 when it
// cannot be read.
static DWORD ReadLogSize(const wchar_t* path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    return GetFileAttributesExW(path, GetFileExInfoStandard, &data) ? data.nFileSizeLow : 0;
}

// The log's name; false for an empty or too long one, which turns nothing on.
static bool FetchLogName(wchar_t* path)
{
    DWORD length = GetEnvironmentVariableW(LOG_VARIABLE, path, PATH_CAPACITY);
    return length != 0 && length < PATH_CAPACITY;
}

void PrepareLogName()
{
    wchar_t name[PATH_CAPACITY];
    wchar_t full[PATH_CAPACITY];
    if (!FetchLogName(name))
        return;
    DWORD length = DropLogQuotes(name) ? GetFullPathNameW(name, PATH_CAPACITY, full, 0) : 0;
    // A name that cannot be made whole turns nothing on.
    SetEnvironmentVariableW(LOG_VARIABLE, length != 0 && length < PATH_CAPACITY ? full : 0);
}

// Why a log is not written, for the one event-log entry that says so.
static const char* NameLogRefusal(LogFileVerdict verdict)
{
    switch (verdict) {
    case LOG_FILE_LINK:
        return "it is a link";
    case LOG_FILE_SECOND_NAME:
        return "it has a second name";
    case LOG_FILE_NO_DISK_FILE:
        return "it is no file on a disk";
    case LOG_FILE_FOREIGN:
        return "an account setup does not trust owns it or may change it";
    case LOG_FILE_NOT_A_LOG:
        return "it holds something else than setup's log";
    default:
        return "a folder on its way is a link";
    }
}

// Whether only the accounts setup trusts own the log and may change it, as
// for a delete list.
static bool HasTrustedWriters(HANDLE file)
{
    FileWriters writers;
    ReadFileWriters(file, &writers);
    return writers.keepsAccessLists && writers.fileOwner != 0
        && IsTrustedSid(writers.fileOwner, &writers.trusted) && writers.accessListRead
        && LetsOnlyTrustedWrite(writers.acl, &writers.trusted);
}

// Whether the log is empty or begins with a line of setup's, read at its
// start whatever the handle's place.
static bool IsMadeForTheLog(HANDLE file)
{
    char start[LOG_LINE_START_LENGTH];
    OVERLAPPED atStart;
    ZeroMemory(&atStart, sizeof atStart);
    DWORD count = 0;
    return ReadFile(file, start, LOG_LINE_START_LENGTH, &count, &atStart)
        ? count == 0 || BeginsAsLog(start, count)
        : GetLastError() == ERROR_HANDLE_EOF;
}

// An elevated or SYSTEM setup writes only into a plain file reached
// without links, that nobody it does not trust may change, and that is
// new, empty or setup's log already.
static LogFileVerdict JudgeOpenLog(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info;
    bool privileged = ReadAccountKind() != ACCOUNT_PLAIN;
    bool known = GetFileInformationByHandle(file, &info) != 0;
    return JudgeLogFile(privileged,
                        known && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0,
                        known ? info.nNumberOfLinks : 2, GetFileType(file) == FILE_TYPE_DISK,
                        privileged && HasTrustedWriters(file), privileged && IsMadeForTheLog(file));
}

static const unsigned LOG_OFF_TEXT_CAPACITY = PATH_CAPACITY + 100;

// Turns the log off for the rest of the run, after one event-log entry that
// says why and names the log.
static HANDLE TurnLogOff(const wchar_t* why, const wchar_t* path)
{
    wchar_t text[LOG_OFF_TEXT_CAPACITY];
    CopyText(text, LOG_OFF_TEXT_CAPACITY, why);
    AppendText(text, LOG_OFF_TEXT_CAPACITY, L": ");
    AppendText(text, LOG_OFF_TEXT_CAPACITY, path);
    ReportToEventLog(text, EVENTLOG_WARNING_TYPE);
    SetEnvironmentVariableW(LOG_VARIABLE, 0);
    return INVALID_HANDLE_VALUE;
}

static const wchar_t HELD_LOG_TEXT[] =
    L"setup's log is held by another program; setup writes no log for the rest of its run";

// Reading lets a line lock a byte of the log; appending alone writes.
static const DWORD LOG_ACCESS = FILE_READ_DATA | FILE_APPEND_DATA | FILE_READ_ATTRIBUTES
    | READ_CONTROL;

// Opens the log for appending, or refuses it. A refused log is turned off
// for the rest of the run, after one event-log entry.
static HANDLE OpenLog(const wchar_t* path)
{
    const char* refusal = NameLogRefusal(LOG_FILE_USABLE);
    // Append-only access writes each line at the end, and the log is kept
    // open for the whole run, shared with the other setups and copies that
    // write to it: they take turns line by line (see TakeLogTurn). A
    // program that holds it without letting others write keeps it from
    // setup.
    bool linked;
    HANDLE file;
    // A Windows sleep lasts a timer tick, about 15.6 ms: the wait counts
    // time, not sleeps. A log that grows meanwhile is another setup's at
    // work, which lets go within a line: its silence is what counts, within
    // an overall bound.
    DWORD first = GetTickCount();
    DWORD silentSince = first;
    DWORD size = ReadLogSize(path);
    while ((file = OpenPath(path, LOG_ACCESS, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS, 0,
                            &linked))
               == INVALID_HANDLE_VALUE
           && GetLastError() == ERROR_SHARING_VIOLATION) {
        DWORD now = ReadLogSize(path);
        if (now != size) {
            size = now;
            silentSince = GetTickCount();
        }
        if (GetTickCount() - silentSince >= LOG_WAIT_BOUND
            || GetTickCount() - first >= LOG_WRITERS_BOUND) {
            SetLastError(ERROR_SHARING_VIOLATION);
            break;
        }
        Sleep(1);
    }
    if (!linked) {
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_SHARING_VIOLATION)
            return file;
        // Held past the bound: the rest of the run writes no log, rather
        // than wait at every line.
        if (file == INVALID_HANDLE_VALUE)
            return TurnLogOff(HELD_LOG_TEXT, path);
        LogFileVerdict verdict = JudgeOpenLog(file);
        if (verdict == LOG_FILE_USABLE)
            return file;
        CloseHandle(file);
        refusal = NameLogRefusal(verdict);
    } else if (GetLastError() == LINK_AT_THE_END) {
        refusal = NameLogRefusal(LOG_FILE_LINK);
    } else if (GetLastError() == ERROR_BAD_PATHNAME) {
        // A name the walk cannot take apart into folders is no file's on
        // a disk: a pipe, a device.
        refusal = NameLogRefusal(LOG_FILE_NO_DISK_FILE);
    }
    wchar_t text[LOG_OFF_TEXT_CAPACITY] = L"setup's log is refused, setup being elevated or SYSTEM: ";
    unsigned length = TextLength(text);
    while (*refusal != 0)
        text[length++] = (wchar_t)*refusal++;
    text[length] = 0;
    return TurnLogOff(text, path);
}

// The log, opened and judged once a run and kept: 0 before the first line,
// INVALID_HANDLE_VALUE once it is refused or turned off.
static HANDLE keptLog;

static HANDLE FetchLog()
{
    wchar_t path[PATH_CAPACITY];
    if (keptLog == 0 && FetchLogName(path))
        keptLog = OpenLog(path);
    return keptLog != 0 ? keptLog : INVALID_HANDLE_VALUE;
}

// A byte far beyond any line: every writer of the log locks it for its
// line, so that two appends at once never land at one place, as they may
// on a share and under Wine. A writer holds it for a moment; the wait
// counts time, since a Windows sleep lasts a timer tick. False when nobody
// let go within the bound.
static bool TakeLogTurn(HANDLE file, OVERLAPPED* turn)
{
    ZeroMemory(turn, sizeof *turn);
    turn->Offset = 0xFFFFFFFE;
    turn->OffsetHigh = 0x7FFFFFFF;
    DWORD first = GetTickCount();
    while (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, turn)) {
        if (GetTickCount() - first >= LOG_WRITERS_BOUND)
            return false;
        Sleep(1);
    }
    return true;
}

// A log that cannot be opened or written changes nothing else: its results
// are not examined.
void Log(const char* event, const wchar_t* detail)
{
    HANDLE file = FetchLog();
    if (file == INVALID_HANDLE_VALUE)
        return;
    SYSTEMTIME now;
    GetLocalTime(&now);
    LogTime time = { now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond,
                     now.wMilliseconds };
    wchar_t line[LOG_LINE_CAPACITY];
    ComposeLogLine(line, LOG_LINE_CAPACITY, &time, GetCurrentProcessId(), event, detail);
    char bytes[LOG_BYTES_CAPACITY];
    int count = WideCharToMultiByte(CP_UTF8, 0, line, -1, bytes, LOG_BYTES_CAPACITY, 0, 0);
    OVERLAPPED turn;
    if (count <= 1)
        return;
    // Held past the bound by a program that does not let go: the rest of
    // the run writes no log, rather than wait at every line.
    if (!TakeLogTurn(file, &turn)) {
        wchar_t path[PATH_CAPACITY];
        CloseHandle(file);
        keptLog = FetchLogName(path) ? TurnLogOff(HELD_LOG_TEXT, path) : INVALID_HANDLE_VALUE;
        return;
    }
    DWORD written;
    WriteFile(file, bytes, (DWORD)count - 1, &written, 0);
    UnlockFileEx(file, 0, 1, 0, &turn);
}

void LogNumber(const char* event, int number)
{
    wchar_t text[16] = L"";
    AppendDecimal(text, 16, number);
    Log(event, text);
}

void LogError(const char* event, DWORD error)
{
    wchar_t text[32];
    ComposeSystemFailureText(text, 32, error);
    Log(event, text);
}
