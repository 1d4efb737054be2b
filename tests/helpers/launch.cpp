// Starts one program with an exact command line, presses OK on every message
// box that appears meanwhile and reports what it saw:
//   box<TAB>caption<TAB>text<TAB>buttons<TAB>icon<TAB>reading
//   exit<TAB>code
// The request file holds key=value lines in UTF-8 (values escaped as \xNN):
//   app, cmdline, cwd, show, env (NAME=VALUE, repeatable), tree (wait for the
//   started program's whole process tree), timeout (milliseconds), press
//   (0: leave the boxes open, for pictures), watch (a path whose removal
//   after the program has ended is timed), desktop (the start-up record's
//   "station\desktop"; made without the visible flag when it does not exist),
//   lend (1: the program inherits a handle to this launcher that allows
//   queries but no waiting, a set event, a handle to a file of the
//   launcher's and a second handle to this launcher that allows queries
//   but no waiting, and "{handle}", "{armed}", "{file}" and "{engine}" in
//   cmdline become their values), pipe (1: the program's standard output and error are a
//   pipe, read until its end, reported as eof<TAB>ms after the start),
//   killjob (1: the job ends its processes when closed, lets them break
//   away, and is closed as soon as the program has ended, as deployment
//   agents do; the tree is then not waited for; 2: the same, but no process
//   may leave the job), breakaway (1: the job lets processes leave it and
//   ends none, as running outside any job does; a tree's process that
//   leaves is not waited for).
//   Timings are reported as
//   time<TAB>ms until the program ended<TAB>ms until the watched path went,
//   and with tree as tree<TAB>ms until the whole tree had ended.
// Texts are handed to the system as UTF-16 and reported in UTF-8.
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "escape.h"

struct Request {
    wchar_t app[1024];
    wchar_t cmdline[40000];
    wchar_t cwd[1024];
    wchar_t watch[1024];
    wchar_t desktop[256];
    int show;
    int tree;
    int press;
    int lend;
    int pipe;
    int killjob;
    int breakaway;
    DWORD timeout;
};

static char requestText[200000];

static void Widen(const char* utf8, wchar_t* wide, int capacity)
{
    if (!MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, capacity))
        wide[0] = 0;
}

static void ReadRequest(const char* path, Request* request)
{
    FILE* file = fopen(path, "rb");
    if (!file) {
        printf("error\tcannot open request %s\n", path);
        exit(90);
    }
    size_t count = fread(requestText, 1, sizeof requestText - 1, file);
    fclose(file);
    requestText[count] = 0;
    request->show = -1;
    request->timeout = 30000;
    request->press = 1;
    for (char* line = strtok(requestText, "\n"); line; line = strtok(0, "\n")) {
        char* value = strchr(line, '=');
        if (!value)
            continue;
        *value++ = 0;
        Unescape(value);
        if (!strcmp(line, "app")) Widen(value, request->app, 1024);
        else if (!strcmp(line, "cmdline")) Widen(value, request->cmdline, 40000);
        else if (!strcmp(line, "cwd")) Widen(value, request->cwd, 1024);
        else if (!strcmp(line, "watch")) Widen(value, request->watch, 1024);
        else if (!strcmp(line, "desktop")) Widen(value, request->desktop, 256);
        else if (!strcmp(line, "show")) request->show = atoi(value);
        else if (!strcmp(line, "tree")) request->tree = atoi(value);
        else if (!strcmp(line, "press")) request->press = atoi(value);
        else if (!strcmp(line, "lend")) request->lend = atoi(value);
        else if (!strcmp(line, "pipe")) request->pipe = atoi(value);
        else if (!strcmp(line, "killjob")) request->killjob = atoi(value);
        else if (!strcmp(line, "breakaway")) request->breakaway = atoi(value);
        else if (!strcmp(line, "timeout")) request->timeout = strtoul(value, 0, 10);
        else if (!strcmp(line, "env")) {
            static wchar_t setting[40000];
            Widen(value, setting, 40000);
            wchar_t* inner = wcschr(setting, L'=');
            if (inner) {
                *inner++ = 0;
                SetEnvironmentVariableW(setting, inner);
            }
        }
    }
}

static Request request;
static HANDLE job;
static HWND seen[256];
static int seenCount;

static bool AlreadySeen(HWND box)
{
    for (int i = 0; i < seenCount; ++i)
        if (seen[i] == box)
            return true;
    return false;
}

// A crashed or hung program's window must not hang the launcher too.
static int ReadText(HWND window, wchar_t* text, int size)
{
    DWORD_PTR length = 0;
    text[0] = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, size, (LPARAM)text, SMTO_ABORTIFHUNG, 2000, &length))
        return 0;
    return (int)length;
}

static void WriteText(const wchar_t* text)
{
    static char utf8[300000];
    if (!WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, 0, 0))
        utf8[0] = 0;
    WriteEscaped(stdout, utf8);
}

struct ButtonList {
    wchar_t text[256];
};

static BOOL CALLBACK CollectButton(HWND child, LPARAM param)
{
    ButtonList* list = (ButtonList*)param;
    wchar_t className[64];
    GetClassNameW(child, className, 64);
    if (_wcsicmp(className, L"Button") || !IsWindowVisible(child))
        return TRUE;
    wchar_t label[64];
    ReadText(child, label, 64);
    wchar_t plain[64];
    int n = 0;
    for (wchar_t* p = label; *p; ++p)
        if (*p != L'&')
            plain[n++] = *p;
    plain[n] = 0;
    if (list->text[0])
        wcscat(list->text, L",");
    wcscat(list->text, plain);
    return TRUE;
}

// Icon handles belong to the process that loaded them, so which standard icon
// a box shows cannot be told from here; whether it shows one can.
static const char* NameIcon(HWND box)
{
    HWND icon = GetDlgItem(box, 1088);
    if (!icon || !IsWindowVisible(icon) || !SendMessageW(icon, STM_GETICON, 0, 0))
        return "none";
    return "icon";
}

// How a box is laid out for reading: "rtl-reading" where its text reads
// right to left, "right" where the text stands at the right, "mirrored"
// where the whole box is; "left-to-right" for none of these.
static const char* NameReading(HWND box, HWND textControl)
{
    static char reading[64];
    LONG_PTR boxExtended = GetWindowLongPtrW(box, GWL_EXSTYLE);
    LONG_PTR textExtended = textControl ? GetWindowLongPtrW(textControl, GWL_EXSTYLE) : 0;
    LONG_PTR textStyle = textControl ? GetWindowLongPtrW(textControl, GWL_STYLE) : 0;
    reading[0] = 0;
    if (((boxExtended | textExtended) & WS_EX_RTLREADING) != 0)
        strcat(reading, "rtl-reading,");
    if ((textStyle & SS_TYPEMASK) == SS_RIGHT || (textExtended & WS_EX_RIGHT) != 0)
        strcat(reading, "right,");
    if ((boxExtended & WS_EX_LAYOUTRTL) != 0)
        strcat(reading, "mirrored,");
    if (reading[0] == 0)
        return "left-to-right";
    reading[strlen(reading) - 1] = 0;
    return reading;
}

static void ReportBox(HWND box)
{
    static wchar_t caption[1024];
    static wchar_t text[70000];
    ReadText(box, caption, 1024);
    HWND textControl = GetDlgItem(box, 0xFFFF);
    text[0] = 0;
    if (textControl)
        ReadText(textControl, text, 70000);
    ButtonList buttons = {};
    EnumChildWindows(box, CollectButton, (LPARAM)&buttons);
    printf("box\t");
    WriteText(caption);
    printf("\t");
    WriteText(text);
    printf("\t");
    WriteText(buttons.text);
    printf("\t%s\t%s\n", NameIcon(box), NameReading(box, textControl));
    fflush(stdout);
    if (request.press)
        PostMessageW(box, WM_COMMAND, IDOK, 0);
}

// Only boxes of the started program's own tree count: the desktop may hold
// windows of other processes of this prefix.
static bool BelongsToTree(HWND window)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId);
    if (!process)
        return false;
    BOOL inJob = FALSE;
    IsProcessInJob(process, job, &inJob);
    CloseHandle(process);
    return inJob != FALSE;
}

// A box is read once it is shown: the dialog exists, hidden, while its
// caption, text and buttons are still being set, and a box read then looks
// empty. The system shows it only after all of them are in place.
static BOOL CALLBACK VisitWindow(HWND window, LPARAM)
{
    wchar_t className[64];
    GetClassNameW(window, className, 64);
    if (wcscmp(className, L"#32770") || AlreadySeen(window) || !IsWindowVisible(window)
        || !BelongsToTree(window))
        return TRUE;
    if (seenCount < 256)
        seen[seenCount++] = window;
    ReportBox(window);
    return TRUE;
}

static double Milliseconds(LARGE_INTEGER since)
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return (now.QuadPart - since.QuadPart) * 1000.0 / frequency.QuadPart;
}

static bool TreeHasEnded()
{
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info;
    if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info, 0))
        return true;
    return info.ActiveProcesses == 0;
}

// A station and desktop of the test's own, made without the visible flag:
// what a service or a process in session 0 gets.
static void MakeHiddenDesktop(const wchar_t* name)
{
    wchar_t station[256];
    wcscpy(station, name);
    wchar_t* slash = wcschr(station, L'\\');
    if (!slash)
        return;
    *slash = 0;
    HWINSTA hidden = CreateWindowStationW(station, 0, WINSTA_ALL_ACCESS, 0);
    HWINSTA own = GetProcessWindowStation();
    if (!hidden || !SetProcessWindowStation(hidden))
        return;
    CreateDesktopW(slash + 1, 0, 0, 0, GENERIC_ALL, 0);
    SetProcessWindowStation(own);
}

// Writes a lent handle's value into the command line where its name stands.
static void WriteHandle(wchar_t* cmdline, const wchar_t* name, HANDLE lent)
{
    wchar_t* mark = wcsstr(cmdline, name);
    if (!lent || !mark)
        return;
    static wchar_t rest[40000];
    wcscpy(rest, mark + wcslen(name));
    swprintf(mark, 40000 - (mark - cmdline), L"%d%ls", (int)(INT_PTR)lent, rest);
}

// Inheritable handles: one to this process that names it but cannot be
// waited on, a set event, and one to a file of the launcher's own.
static void LendHandles(wchar_t* cmdline)
{
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, 0, TRUE};
    WriteHandle(cmdline, L"{handle}",
                OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, TRUE, GetCurrentProcessId()));
    WriteHandle(cmdline, L"{armed}", CreateEventW(&inheritable, TRUE, TRUE, 0));
    wchar_t file[MAX_PATH];
    GetModuleFileNameW(0, file, MAX_PATH);
    WriteHandle(cmdline, L"{file}", CreateFileW(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                                &inheritable, OPEN_EXISTING, 0, 0));
    if (wcsstr(cmdline, L"{engine}"))
        WriteHandle(cmdline, L"{engine}",
                    OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, TRUE, GetCurrentProcessId()));
}

static LARGE_INTEGER begun;
static double eofAt = -1;

// Reads the program's output until every holder of the pipe's write end has
// ended, and notes when that was.
static DWORD WINAPI ReadUntilEnd(void* pipe)
{
    char buffer[4096];
    DWORD count;
    while (ReadFile((HANDLE)pipe, buffer, sizeof buffer, &count, 0) && count != 0)
        continue;
    eofAt = Milliseconds(begun);
    return 0;
}

// The program's standard output and error become a pipe this launcher reads.
static HANDLE StartPipe(STARTUPINFOW* startup)
{
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, 0, TRUE};
    HANDLE reading, writing;
    CreatePipe(&reading, &writing, &inheritable, 0);
    SetHandleInformation(reading, HANDLE_FLAG_INHERIT, 0);
    startup->dwFlags |= STARTF_USESTDHANDLES;
    startup->hStdInput = 0;
    startup->hStdOutput = writing;
    startup->hStdError = writing;
    CreateThread(0, 0, ReadUntilEnd, reading, 0, 0);
    return writing;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        printf("error\tusage: launch request-file\n");
        return 90;
    }
    ReadRequest(argv[1], &request);
    // Wine starts its desktop process for the first program that needs it.
    // Started here, before the program, it is not raced for by both.
    GetDesktopWindow();
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    if (request.show >= 0) {
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = (WORD)request.show;
    }
    if (request.desktop[0]) {
        MakeHiddenDesktop(request.desktop);
        startup.lpDesktop = request.desktop;
    }
    if (request.lend)
        LendHandles(request.cmdline);
    PROCESS_INFORMATION process;
    job = CreateJobObjectW(0, 0);
    if (request.killjob) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE
            | (request.killjob == 2 ? 0 : JOB_OBJECT_LIMIT_BREAKAWAY_OK);
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    } else if (request.breakaway) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_BREAKAWAY_OK;
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }
    QueryPerformanceCounter(&begun);
    HANDLE pipe = request.pipe ? StartPipe(&startup) : 0;
    // A heavily loaded Wine now and then fails a start with an internal
    // error that has nothing to do with the program: tried again.
    BOOL launched = FALSE;
    for (int attempt = 0; attempt < 3 && !launched; ++attempt) {
        launched = CreateProcessW(request.app[0] ? request.app : 0, request.cmdline, 0, 0,
                                  request.lend != 0 || request.pipe != 0, CREATE_SUSPENDED, 0,
                                  request.cwd[0] ? request.cwd : 0, &startup, &process);
        if (!launched && GetLastError() != ERROR_INTERNAL_ERROR)
            break;
        if (!launched)
            Sleep(200);
    }
    if (!launched) {
        printf("error\tCreateProcess failed %lu\n", GetLastError());
        return 91;
    }
    if (pipe)
        CloseHandle(pipe);
    AssignProcessToJobObject(job, process.hProcess);
    ResumeThread(process.hThread);
    DWORD started = GetTickCount();
    bool ended = false;
    double mainEndedAt = -1, watchedGoneAt = -1;
    while (GetTickCount() - started < request.timeout) {
        EnumWindows(VisitWindow, 0);
        bool mainEnded = WaitForSingleObject(process.hProcess, request.watch[0] ? 1 : 5) == WAIT_OBJECT_0;
        if (mainEnded && mainEndedAt < 0)
            mainEndedAt = Milliseconds(begun);
        if (mainEnded && request.watch[0] && watchedGoneAt < 0
            && GetFileAttributesW(request.watch) == INVALID_FILE_ATTRIBUTES)
            watchedGoneAt = Milliseconds(begun);
        if (request.watch[0] && watchedGoneAt < 0)
            continue;
        if (mainEnded && request.killjob) {
            CloseHandle(job);
            ended = true;
            break;
        }
        if (mainEnded && (!request.tree || TreeHasEnded())) {
            ended = true;
            break;
        }
    }
    if (!ended) {
        printf("timeout\n");
        TerminateJobObject(job, 99);
        return 92;
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    printf("time\t%.1f\t%.1f\n", mainEndedAt, watchedGoneAt);
    if (request.tree)
        printf("tree\t%.1f\n", Milliseconds(begun));
    if (request.pipe) {
        // The pipe ends when its last holder ends; the tree's end is waited for.
        for (int i = 0; i < 2000 && eofAt < 0; ++i)
            Sleep(5);
        printf("eof\t%.1f\n", eofAt);
    }
    printf("exit\t%lu\n", code);
    return 0;
}
