// Starts one program with an exact command line, presses OK on every message
// box that appears meanwhile and reports what it saw:
//   box<TAB>caption<TAB>text<TAB>buttons<TAB>icon
//   exit<TAB>code
// The request file holds key=value lines (values escaped as \xNN):
//   app, cmdline, cwd, show, env (NAME=VALUE, repeatable), tree (wait for the
//   started program's whole process tree), timeout (milliseconds), press
//   (0: leave the boxes open, for pictures), watch (a path whose removal
//   after the program has ended is timed). Timings are reported as
//   time<TAB>ms until the program ended<TAB>ms until the watched path went.
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "escape.h"

struct Request {
    char app[1024];
    char cmdline[40000];
    char cwd[1024];
    char watch[1024];
    int show;
    int tree;
    int press;
    DWORD timeout;
};

static char requestText[200000];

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
        if (!strcmp(line, "app")) strcpy(request->app, value);
        else if (!strcmp(line, "cmdline")) strcpy(request->cmdline, value);
        else if (!strcmp(line, "cwd")) strcpy(request->cwd, value);
        else if (!strcmp(line, "watch")) strcpy(request->watch, value);
        else if (!strcmp(line, "show")) request->show = atoi(value);
        else if (!strcmp(line, "tree")) request->tree = atoi(value);
        else if (!strcmp(line, "press")) request->press = atoi(value);
        else if (!strcmp(line, "timeout")) request->timeout = strtoul(value, 0, 10);
        else if (!strcmp(line, "env")) {
            char* inner = strchr(value, '=');
            if (inner) {
                *inner++ = 0;
                SetEnvironmentVariableA(value, inner);
            }
        }
    }
}

static Request request;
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
static int ReadText(HWND window, char* text, int size)
{
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXT, size, (LPARAM)text, SMTO_ABORTIFHUNG, 2000, &length))
        return 0;
    return (int)length;
}

struct ButtonList {
    char text[256];
};

static BOOL CALLBACK CollectButton(HWND child, LPARAM param)
{
    ButtonList* list = (ButtonList*)param;
    char className[64];
    GetClassNameA(child, className, sizeof className);
    if (_stricmp(className, "Button") || !IsWindowVisible(child))
        return TRUE;
    char label[64] = "";
    ReadText(child, label, sizeof label);
    char plain[64];
    int n = 0;
    for (char* p = label; *p; ++p)
        if (*p != '&')
            plain[n++] = *p;
    plain[n] = 0;
    if (list->text[0])
        strcat(list->text, ",");
    strcat(list->text, plain);
    return TRUE;
}

// Icon handles belong to the process that loaded them, so which standard icon
// a box shows cannot be told from here; whether it shows one can.
static const char* NameIcon(HWND box)
{
    HWND icon = GetDlgItem(box, 1088);
    if (!icon || !IsWindowVisible(icon) || !SendMessageA(icon, STM_GETICON, 0, 0))
        return "none";
    return "icon";
}

static void ReportBox(HWND box)
{
    char caption[1024] = "";
    // The dialog can be found before its texts are set.
    for (int i = 0; i < 100 && !ReadText(box, caption, sizeof caption); ++i)
        Sleep(10);
    static char text[70000];
    text[0] = 0;
    HWND textControl = GetDlgItem(box, 0xFFFF);
    if (textControl)
        ReadText(textControl, text, sizeof text);
    ButtonList buttons = {};
    EnumChildWindows(box, CollectButton, (LPARAM)&buttons);
    printf("box\t");
    WriteEscaped(stdout, caption);
    printf("\t");
    WriteEscaped(stdout, text);
    printf("\t%s\t%s\n", buttons.text, NameIcon(box));
    fflush(stdout);
    if (request.press)
        PostMessageA(box, WM_COMMAND, IDOK, 0);
}

static BOOL CALLBACK VisitWindow(HWND window, LPARAM)
{
    char className[64];
    GetClassNameA(window, className, sizeof className);
    if (strcmp(className, "#32770") || AlreadySeen(window))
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

static bool TreeHasEnded(HANDLE job)
{
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info;
    if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info, 0))
        return true;
    return info.ActiveProcesses == 0;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        printf("error\tusage: launch request-file\n");
        return 90;
    }
    ReadRequest(argv[1], &request);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    if (request.show >= 0) {
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = (WORD)request.show;
    }
    PROCESS_INFORMATION process;
    HANDLE job = CreateJobObjectA(0, 0);
    LARGE_INTEGER begun;
    QueryPerformanceCounter(&begun);
    if (!CreateProcessA(request.app[0] ? request.app : 0, request.cmdline, 0, 0, FALSE,
                        CREATE_SUSPENDED, 0, request.cwd[0] ? request.cwd : 0, &startup, &process)) {
        printf("error\tCreateProcess failed %lu\n", GetLastError());
        return 91;
    }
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
            && GetFileAttributesA(request.watch) == INVALID_FILE_ATTRIBUTES)
            watchedGoneAt = Milliseconds(begun);
        if (request.watch[0] && watchedGoneAt < 0)
            continue;
        if (mainEnded && (!request.tree || TreeHasEnded(job))) {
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
    printf("exit\t%lu\n", code);
    return 0;
}
