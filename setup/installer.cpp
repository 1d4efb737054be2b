#include <windows.h>
#include <shellapi.h>
#include "setup.h"
#include "command_lines.h"
#include "folder_paths.h"
#include "../common/message.h"
#include "../common/text.h"

static const wchar_t FAILURE_CAPTION[] = L"Setup Failure";
// ERROR_ELEVATION_REQUIRED, which the mingw headers lack.
static const DWORD ELEVATION_REQUIRED = 740;
static const wchar_t ENGINE_NAME[] = L"run.exe";
const unsigned FAILURE_TEXT_CAPACITY = 1024;

static int ReportFailure(const wchar_t* text)
{
    ShowBox(0, text, FAILURE_CAPTION, MB_OK);
    return 1;
}

static int ReportSystemFailure(DWORD error)
{
    wchar_t text[FAILURE_TEXT_CAPACITY];
    wsprintfW(text, L"LastError(%08x)", error);
    return ReportFailure(text);
}

// Makes setup's folder current, so the engine runs from there, and names the
// engine in that folder. Started by its bare name alone, a missing run.exe
// would be looked for on the system's search path too, and some other
// program of that name would be started with --install. The folder keeps
// its backslash: a bare "T:" would mean the folder current on drive T, not
// its root. Returns 0 or the system's error code.
static DWORD PrepareEngineFolder(wchar_t* folder, wchar_t* enginePath)
{
    if (!FetchProgramPath(folder))
        return ERROR_FILENAME_EXCED_RANGE;
    if (CutToFolder(folder) == 0)
        return ERROR_BAD_PATHNAME;
    SetCurrentDirectoryW(folder);  // on failure the engine starts wherever setup was
    if (!CopyText(enginePath, PATH_CAPACITY, folder)
        || !AppendText(enginePath, PATH_CAPACITY, ENGINE_NAME))
        return ERROR_FILENAME_EXCED_RANGE;
    return 0;
}

// An engine whose manifest asks for administrator rights cannot be started
// by a plain process start: the system refuses with "elevation required".
// The shell's elevation asks the user's consent and starts the same program
// from the same folder with the same arguments; a declined prompt fails
// with ERROR_CANCELLED, an ordinary failure.
static bool StartElevated(const wchar_t* folder, const wchar_t* enginePath, const wchar_t* command,
                          HANDLE* engine)
{
    SHELLEXECUTEINFOW start;
    ZeroMemory(&start, sizeof start);
    start.cbSize = sizeof start;
    // No error box of the shell's own: setup reports the failure itself.
    start.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    start.lpVerb = L"runas";
    start.lpFile = enginePath;
    start.lpParameters = FindEngineParameters(command);
    start.lpDirectory = folder;
    start.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&start))
        return false;
    *engine = start.hProcess;
    return true;
}

static bool StartEngine(const wchar_t* folder, const wchar_t* enginePath, wchar_t* command,
                        HANDLE* engine)
{
    PROCESS_INFORMATION started;
    if (StartProcess(enginePath, command, 0, &started)) {
        CloseHandle(started.hThread);
        *engine = started.hProcess;
        return true;
    }
    return GetLastError() == ELEVATION_REQUIRED
        && StartElevated(folder, enginePath, command, engine);
}

// Runs the engine to its end. Returns 0 with its exit code, or the system's
// error code when it could not be started or its exit code not be read.
static DWORD RunEngine(const wchar_t* folder, const wchar_t* enginePath, wchar_t* command,
                       DWORD* exitCode)
{
    HANDLE engine;
    if (!StartEngine(folder, enginePath, command, &engine))
        return GetLastError();
    WaitForSingleObject(engine, INFINITE);
    DWORD error = 0;
    if (!GetExitCodeProcess(engine, exitCode))
        error = GetLastError();
    CloseHandle(engine);
    return error;
}

int RunInstaller(const wchar_t* tail)
{
    wchar_t command[INSTALL_COMMAND_CAPACITY];
    if (!ComposeEngineCommand(command, INSTALL_COMMAND_CAPACITY, tail))
        return ReportFailure(L"The arguments are too long.");
    wchar_t folder[PATH_CAPACITY];
    wchar_t enginePath[PATH_CAPACITY];
    DWORD error = PrepareEngineFolder(folder, enginePath);
    DWORD exitCode = 0;
    if (error == 0) {
        RemoveStaleDeleteList();
        error = RunEngine(folder, enginePath, command, &exitCode);
    }
    if (error != 0)
        return ReportSystemFailure(error);
    if (exitCode != 0)
        return ReportFailure(L"Setup is not successful");
    ProcessDeleteList();
    HandOffRemoval();
    return 0;
}
