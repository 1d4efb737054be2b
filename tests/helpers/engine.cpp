// A stand-in installer engine, placed as run.exe in test packages. Driven by
// its environment:
//   ENGINE_RECORD     file to append "cmdline=" (the ANSI view), "wcmdline="
//                     (the UTF-16 view, in UTF-8) and "cwd=" lines to
//   ENGINE_RECORD_MODULE  when set, also a "module=" line: the program's own path
//   ENGINE_LIST_FROM  file copied into the temporary folder as the delete list
//   ENGINE_LIST_LINK  a second name for the delete list, made as a hard link
//   ENGINE_LIST_SHORT a path added to the list as a last line, in its short
//                     (8.3) form
//   ENGINE_RUN        before the list is written: a command line to start and
//                     wait for (another package's setup); it gets
//                     ENGINE_RUN_LIST_FROM as its ENGINE_LIST_FROM,
//                     ENGINE_RUN_EXIT as its ENGINE_EXIT and no ENGINE_RUN;
//                     ENGINE_RUN_SLEEP_MS, _KILL_SETUP and _LIST_LAST as
//                     its ENGINE_SLEEP_MS, _KILL_SETUP and _LIST_LAST;
//                     with ENGINE_RUN_FRESH set, in a fresh environment of
//                     the system's and the profile's variables and those
//                     two alone, as elevation or a scheduled task gives it
//   ENGINE_LIST_FIRST when set, the list is written before ENGINE_RUN
//   ENGINE_LIST_LAST  the list is written last, so many milliseconds after
//                     ENGINE_SLEEP_MS and ENGINE_KILL_SETUP
//   ENGINE_HOLD_LIST_MS  after the list is written: a process of its own
//                     keeps it open without delete sharing for so long,
//                     past this engine's end
//   ENGINE_PAUSE_FOR  after the list is written: makes "<path>.ready", then
//                     waits (10 s at most) until <path> exists
//   ENGINE_LOAD_USER32  when set, loads USER32 as an engine with a window does
//   ENGINE_SLEEP_MS   milliseconds to work before ending, as a real engine does
//   ENGINE_EXIT       exit code (decimal, or hex with 0x)
//   ENGINE_CRASH      when set, ends by an access violation
//   ENGINE_HOLD       file or folder to keep open without delete sharing
//                     (with it, when ENGINE_HOLD_SHARING is set) for ENGINE_HOLD_MS
//                     milliseconds; "<file>.held" says when; with
//                     ENGINE_HOLD_DELETE set too, the file is deleted at
//                     once and stays "delete pending" for the hold (by its
//                     name; with the value "handle", marked through the
//                     holder's own handle, which Windows 10 and Wine 10
//                     never turn into a delete of the name at once); with
//                     ENGINE_HOLD_AFTER, the hold starts once that path
//                     is gone (a minute at most)
//   ENGINE_SEE_COPY   when set, waits (5 s at most) for a running Del*.tmp
//                     process and records "copy=running" or "copy=none"
//   ENGINE_REPLACE    after ENGINE_SLEEP_MS: a file to move aside to
//                     "<file>.old" and write anew in its place, with the
//                     text "replaced"
//   ENGINE_KILL_SETUP when set, ends the process that started it with exit
//                     code 0, as a user or a tool killing setup would
//   ENGINE_LOCK_FORM  before ENGINE_RUN: makes the delete list lock in the
//                     temporary folder and holds it, as a setup of another
//                     build would, with a record naming this process: "1"
//                     the first form (40 bytes, no handle), "2" this form
//                     with a handle to the lock, "2-elsewhere" this form
//                     with a handle to another file, "7" a later form that
//                     adds 64 bytes
//   ENGINE_SWAP_SIDE_LIST  a file renamed over the side list that the setup
//                     that started this engine set the outer list aside
//                     under ("<list>.<its process>"); passed on to a nested
//                     engine as ENGINE_RUN_SWAP_SIDE_LIST
//   ENGINE_GROW       a file to hold open for writing, without letting
//                     others write, and append a line to every 10
//                     milliseconds for ENGINE_GROW_MS milliseconds;
//                     "<file>.held" says when it started
//   ENGINE_LOCK_LOG   a log to keep open, sharing it, with the byte every
//                     writer locks for its line locked, for ENGINE_GROW_MS
//                     milliseconds; "<file>.held" says when it started
//   ENGINE_HOLD_SHARING=none  ENGINE_HOLD's file is held with no sharing at
//                     all; with ENGINE_HOLD_DELETE it is made delete
//                     pending through that very handle
#include <windows.h>
#include <tlhelp32.h>
#include <initializer_list>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include "escape.h"

static void WriteWide(FILE* out, const wchar_t* text)
{
    static char utf8[120000];
    if (!WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, 0, 0))
        utf8[0] = 0;
    WriteEscaped(out, utf8);
}

static const wchar_t* Setting(const wchar_t* name, wchar_t* buffer, DWORD size)
{
    DWORD length = GetEnvironmentVariableW(name, buffer, size);
    return length && length < size ? buffer : 0;
}

static LONG WINAPI EndWithoutDialog(EXCEPTION_POINTERS*)
{
    return EXCEPTION_EXECUTE_HANDLER;
}

static void Record(const wchar_t* record)
{
    FILE* out = _wfopen(record, L"ab");
    if (!out)
        return;
    // What an ANSI program reads, byte for byte, then what a Unicode one reads.
    fprintf(out, "cmdline=");
    WriteEscaped(out, GetCommandLineA());
    fprintf(out, "\nwcmdline=");
    WriteWide(out, GetCommandLineW());
    wchar_t cwd[1024];
    GetCurrentDirectoryW(1024, cwd);
    fprintf(out, "\ncwd=");
    WriteWide(out, cwd);
    fprintf(out, "\n");
    wchar_t module[1024];
    if (Setting(L"ENGINE_RECORD_MODULE", module, 1024)) {
        GetModuleFileNameW(0, module, 1024);
        fprintf(out, "module=");
        WriteWide(out, module);
        fprintf(out, "\n");
    }
    fclose(out);
}

static void Hold(const wchar_t* held)
{
    wchar_t value[64];
    DWORD sharing = FILE_SHARE_READ;
    bool none = Setting(L"ENGINE_HOLD_SHARING", value, 64) && !wcscmp(value, L"none");
    if (Setting(L"ENGINE_HOLD_SHARING", value, 64))
        sharing = none ? 0 : sharing | FILE_SHARE_DELETE;
    wchar_t trigger[1024];
    if (Setting(L"ENGINE_HOLD_AFTER", trigger, 1024))
        for (int i = 0; i < 60000 && GetFileAttributesW(trigger) != INVALID_FILE_ATTRIBUTES; ++i)
            Sleep(1);
    bool pendingHere = Setting(L"ENGINE_HOLD_DELETE", value, 64)
        && (none || !wcscmp(value, L"handle"));
    // A folder is held as a file is: the flag lets one be opened.
    HANDLE file = CreateFileW(held, GENERIC_READ | (pendingHere ? DELETE : 0), sharing, 0,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, 0);
    // Deleted while held: its name stays, "delete pending", until the hold ends.
    FILE_DISPOSITION_INFO pending = { TRUE };
    if (pendingHere)
        SetFileInformationByHandle(file, FileDispositionInfo, &pending, sizeof pending);
    else if (Setting(L"ENGINE_HOLD_DELETE", value, 64))
        DeleteFileW(held);
    wchar_t marker[1100];
    swprintf(marker, 1100, L"%ls.held", held);
    CloseHandle(CreateFileW(marker, GENERIC_WRITE, 0, 0, CREATE_ALWAYS, 0, 0));
    Sleep(Setting(L"ENGINE_HOLD_MS", value, 64) ? _wtoi(value) : 5000);
    CloseHandle(file);
}

// Another program that keeps a file open and keeps it growing, as a
// second writer of a log does.
static void Grow(const wchar_t* grown)
{
    HANDLE file = CreateFileW(grown, FILE_APPEND_DATA, FILE_SHARE_READ, 0, OPEN_ALWAYS, 0, 0);
    wchar_t marker[1100];
    swprintf(marker, 1100, L"%ls.held", grown);
    CloseHandle(CreateFileW(marker, GENERIC_WRITE, 0, 0, CREATE_ALWAYS, 0, 0));
    wchar_t value[64];
    DWORD bound = Setting(L"ENGINE_GROW_MS", value, 64) ? (DWORD)_wtoi(value) : 5000;
    DWORD start = GetTickCount();
    DWORD written;
    while (GetTickCount() - start < bound) {
        WriteFile(file, "another writer's line\r\n", 23, &written, 0);
        Sleep(10);
    }
    CloseHandle(file);
}

// Another program that shares the log but keeps the writers' turn.
static void KeepLogTurn(const wchar_t* log)
{
    HANDLE file = CreateFileW(log, GENERIC_READ | FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, 0, OPEN_ALWAYS, 0, 0);
    OVERLAPPED turn = {};
    turn.Offset = 0xFFFFFFFE;
    turn.OffsetHigh = 0x7FFFFFFF;
    LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &turn);
    wchar_t marker[1100];
    swprintf(marker, 1100, L"%ls.held", log);
    CloseHandle(CreateFileW(marker, GENERIC_WRITE, 0, 0, CREATE_ALWAYS, 0, 0));
    wchar_t value[64];
    Sleep(Setting(L"ENGINE_GROW_MS", value, 64) ? (DWORD)_wtoi(value) : 5000);
    CloseHandle(file);
}

// The parent's process id, or 0.
static DWORD FindParent()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    DWORD parent = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        if (entry.th32ProcessID == GetCurrentProcessId())
            parent = entry.th32ParentProcessID;
    CloseHandle(snapshot);
    return parent;
}

static bool CopyIsRunning()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    bool running = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        size_t length = wcslen(entry.szExeFile);
        if (!_wcsnicmp(entry.szExeFile, L"Del", 3) && length > 4
            && !_wcsicmp(entry.szExeFile + length - 4, L".tmp"))
            running = true;
    }
    CloseHandle(snapshot);
    return running;
}

static void RecordCopy(const wchar_t* record)
{
    bool running = false;
    for (int i = 0; i < 250 && !running; ++i) {
        running = CopyIsRunning();
        if (!running)
            Sleep(20);
    }
    FILE* out = _wfopen(record, L"ab");
    if (!out)
        return;
    fprintf(out, "copy=%s\n", running ? "running" : "none");
    fclose(out);
}

// The delete list lock as a setup of another build holds it: made new,
// shared for reading only, deleted when closed, with the record of the
// given form. Held until this process ends.
static void HoldLock(const wchar_t* form)
{
    wchar_t path[MAX_PATH + 64];
    GetTempPathW(MAX_PATH, path);
    wcscat(path, L"quarn_install_delete_list.lock");
    HANDLE lock = CreateFileW(path, GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, 0,
                              CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, 0);
    if (lock == INVALID_HANDLE_VALUE)
        return;
    HANDLE named = lock;
    if (!wcscmp(form, L"2-elsewhere")) {
        wchar_t other[MAX_PATH + 64];
        GetTempPathW(MAX_PATH, other);
        wcscat(other, L"another_file.txt");
        named = CreateFileW(other, GENERIC_READ | GENERIC_WRITE | DELETE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0,
                            CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, 0);
    }
    unsigned char record[48 + 64] = { 'Q', 'S', 'L', (unsigned char)form[0] };
    DWORD id = GetCurrentProcessId();
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    unsigned long long stamp = (unsigned long long)created.dwHighDateTime << 32
        | created.dwLowDateTime;
    unsigned long long handle = (unsigned long long)(ULONG_PTR)named;
    memcpy(record + 4, &id, 4);
    memcpy(record + 8, &stamp, 8);
    // No program file: a holder of another package.
    DWORD size = form[0] == '1' ? 40 : form[0] == '2' ? 48 : 48 + 64;
    if (size > 40)
        memcpy(record + 40, &handle, 8);
    DWORD written;
    WriteFile(lock, record, size, &written, 0);
}

// Starts a command line with the given variables changed and waits for it.
static void RunAndWait(wchar_t* command)
{
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessW(0, command, 0, 0, FALSE, 0, 0, 0, &startup, &process))
        return;
    WaitForSingleObject(process.hProcess, 60000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

// Appends "name=value" and its NUL to an environment block, if set here.
static wchar_t* PassOn(wchar_t* block, const wchar_t* name, const wchar_t* as)
{
    wchar_t value[1024];
    if (!Setting(name, value, 1024))
        return block;
    return block + swprintf(block, 2048, L"%ls=%ls", as, value) + 1;
}

// What elevation, a scheduled task or another account gives a program: the
// system's and the profile's variables, none of its starter's own.
static void RunFresh(wchar_t* command)
{
    static wchar_t block[32768];
    wchar_t* end = block;
    for (const wchar_t* name : {L"SystemRoot", L"SystemDrive", L"windir", L"TEMP", L"TMP",
                                L"USERPROFILE", L"PATH", L"ComSpec"})
        end = PassOn(end, name, name);
    end = PassOn(end, L"ENGINE_RUN_LIST_FROM", L"ENGINE_LIST_FROM");
    end = PassOn(end, L"ENGINE_RUN_EXIT", L"ENGINE_EXIT");
    *end = 0;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessW(0, command, 0, 0, FALSE, CREATE_UNICODE_ENVIRONMENT, block, 0, &startup,
                        &process))
        return;
    WaitForSingleObject(process.hProcess, 60000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

static void RunNested(const wchar_t* command)
{
    static wchar_t line[2048];
    wcsncpy(line, command, 2047);
    wchar_t fresh[8];
    if (Setting(L"ENGINE_RUN_FRESH", fresh, 8)) {
        RunFresh(line);
        return;
    }
    wchar_t list[1024], own[1024], exit[64], ownExit[64];
    const wchar_t* ownList = Setting(L"ENGINE_LIST_FROM", own, 1024);
    const wchar_t* ownCode = Setting(L"ENGINE_EXIT", ownExit, 64);
    SetEnvironmentVariableW(L"ENGINE_RUN", 0);
    SetEnvironmentVariableW(L"ENGINE_LIST_FROM",
                            Setting(L"ENGINE_RUN_LIST_FROM", list, 1024));
    SetEnvironmentVariableW(L"ENGINE_EXIT", Setting(L"ENGINE_RUN_EXIT", exit, 64));
    // What the nested engine alone is told: to work a while, to kill the
    // setup that started it, to write its list late.
    const wchar_t* passed[][2] = { { L"ENGINE_RUN_SLEEP_MS", L"ENGINE_SLEEP_MS" },
                                   { L"ENGINE_RUN_KILL_SETUP", L"ENGINE_KILL_SETUP" },
                                   { L"ENGINE_RUN_LIST_LAST", L"ENGINE_LIST_LAST" },
                                   { L"ENGINE_RUN_SWAP_SIDE_LIST", L"ENGINE_SWAP_SIDE_LIST" } };
    wchar_t passedValue[1024];
    for (const auto& pair : passed)
        SetEnvironmentVariableW(pair[1], Setting(pair[0], passedValue, 1024));
    RunAndWait(line);
    for (const auto& pair : passed)
        SetEnvironmentVariableW(pair[1], 0);
    SetEnvironmentVariableW(L"ENGINE_LIST_FROM", ownList);
    SetEnvironmentVariableW(L"ENGINE_EXIT", ownCode);
}

// A holder of its own, so that the list stays held after this engine ends.
static void HoldListAfterEnd(const wchar_t* list, const wchar_t* milliseconds)
{
    SetEnvironmentVariableW(L"ENGINE_RECORD", 0);
    SetEnvironmentVariableW(L"ENGINE_LIST_FROM", 0);
    SetEnvironmentVariableW(L"ENGINE_HOLD", list);
    SetEnvironmentVariableW(L"ENGINE_HOLD_MS", milliseconds);
    wchar_t self[1024];
    GetModuleFileNameW(0, self, 1024);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    BOOL started = CreateProcessW(self, 0, 0, 0, FALSE, 0, 0, 0, &startup, &process);
    SetEnvironmentVariableW(L"ENGINE_HOLD", 0);
    if (!started)
        return;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    wchar_t marker[1100];
    swprintf(marker, 1100, L"%ls.held", list);
    for (int i = 0; i < 500 && GetFileAttributesW(marker) == INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(10);
    // The holder may still be closing it.
    for (int i = 0; i < 100 && !DeleteFileW(marker); ++i)
        Sleep(10);
}

// Short names are ASCII: the line reads the same in every encoding but UTF-16.
static void AddShortLine(const wchar_t* list, const wchar_t* longPath)
{
    wchar_t shortPath[1024];
    char line[1024];
    DWORD length = GetShortPathNameW(longPath, shortPath, 1024);
    if (length == 0 || length >= 1024)
        return;
    int count = WideCharToMultiByte(CP_ACP, 0, shortPath, -1, line, 1020, 0, 0);
    if (count == 0)
        return;
    strcpy(line + count - 1, "\r\n");
    HANDLE file = CreateFileW(list, FILE_APPEND_DATA, 0, 0, OPEN_EXISTING, 0, 0);
    DWORD written;
    WriteFile(file, line, (DWORD)strlen(line), &written, 0);
    CloseHandle(file);
}

// The delete list the engine leaves in the temporary folder, if it is told
// to leave one.
static void WriteList()
{
    wchar_t from[1024];
    if (!Setting(L"ENGINE_LIST_FROM", from, 1024))
        return;
    wchar_t list[MAX_PATH + 64];
    GetTempPathW(MAX_PATH, list);
    wcscat(list, L"quarn_install_delete_list.txt");
    CopyFileW(from, list, FALSE);
    wchar_t longPath[1024];
    if (Setting(L"ENGINE_LIST_SHORT", longPath, 1024))
        AddShortLine(list, longPath);
    wchar_t link[1024];
    if (Setting(L"ENGINE_LIST_LINK", link, 1024))
        CreateHardLinkW(link, list, 0);
    wchar_t hold[64];
    if (Setting(L"ENGINE_HOLD_LIST_MS", hold, 64))
        HoldListAfterEnd(list, hold);
}

int main()
{
    wchar_t value[1024];
    if (Setting(L"ENGINE_LOAD_USER32", value, 1024))
        LoadLibraryW(L"user32.dll");
    if (const wchar_t* record = Setting(L"ENGINE_RECORD", value, 1024)) {
        Record(record);
        wchar_t see[8];
        if (Setting(L"ENGINE_SEE_COPY", see, 8))
            RecordCopy(record);
    }
    wchar_t first[8], last[16];
    bool listFirst = Setting(L"ENGINE_LIST_FIRST", first, 8) != 0;
    bool listLast = Setting(L"ENGINE_LIST_LAST", last, 16) != 0;
    if (listFirst)
        WriteList();
    if (const wchar_t* swap = Setting(L"ENGINE_SWAP_SIDE_LIST", value, 1024)) {
        wchar_t side[MAX_PATH + 64];
        GetTempPathW(MAX_PATH, side);
        swprintf(side + wcslen(side), 64, L"quarn_install_delete_list.txt.%lu", FindParent());
        MoveFileExW(swap, side, MOVEFILE_REPLACE_EXISTING);
    }
    wchar_t form[16];
    if (Setting(L"ENGINE_LOCK_FORM", form, 16))
        HoldLock(form);
    if (const wchar_t* nested = Setting(L"ENGINE_RUN", value, 1024))
        RunNested(nested);
    if (!listFirst && !listLast)
        WriteList();
    if (const wchar_t* go = Setting(L"ENGINE_PAUSE_FOR", value, 1024)) {
        wchar_t ready[1100];
        swprintf(ready, 1100, L"%ls.ready", go);
        CloseHandle(CreateFileW(ready, GENERIC_WRITE, 0, 0, CREATE_ALWAYS, 0, 0));
        for (int i = 0; i < 500 && GetFileAttributesW(go) == INVALID_FILE_ATTRIBUTES; ++i)
            Sleep(20);
    }
    if (const wchar_t* held = Setting(L"ENGINE_HOLD", value, 1024)) {
        Hold(held);
        return 0;
    }
    if (const wchar_t* grown = Setting(L"ENGINE_GROW", value, 1024)) {
        Grow(grown);
        return 0;
    }
    if (const wchar_t* log = Setting(L"ENGINE_LOCK_LOG", value, 1024)) {
        KeepLogTurn(log);
        return 0;
    }
    if (Setting(L"ENGINE_SLEEP_MS", value, 1024))
        Sleep(_wtoi(value));
    if (const wchar_t* replaced = Setting(L"ENGINE_REPLACE", value, 1024)) {
        wchar_t aside[1100];
        swprintf(aside, 1100, L"%ls.old", replaced);
        MoveFileW(replaced, aside);
        HANDLE file = CreateFileW(replaced, GENERIC_WRITE, 0, 0, CREATE_NEW, 0, 0);
        DWORD written;
        WriteFile(file, "replaced", 8, &written, 0);
        CloseHandle(file);
    }
    if (Setting(L"ENGINE_KILL_SETUP", value, 1024)) {
        HANDLE parent = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, FindParent());
        TerminateProcess(parent, 0);
        WaitForSingleObject(parent, 5000);
    }
    if (listLast) {
        Sleep(_wtoi(last));
        WriteList();
    }
    if (Setting(L"ENGINE_CRASH", value, 1024)) {
        // A real access violation, ended without the system's crash dialog:
        // the test wants only setup's own boxes.
        SetUnhandledExceptionFilter(EndWithoutDialog);
        *(volatile int*)0 = 1;
    }
    if (const wchar_t* code = Setting(L"ENGINE_EXIT", value, 1024))
        return (int)wcstoul(code, 0, 0);
    return 0;
}
