#include <windows.h>
#include "setup.h"
#include "command_lines.h"
#include "folder_paths.h"
#include "../common/message.h"
#include "../common/text.h"

static const wchar_t FAILURE_CAPTION[] = L"Setup Failure";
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
static DWORD PrepareEngineFolder(wchar_t* enginePath)
{
    if (!FetchProgramPath(enginePath))
        return ERROR_FILENAME_EXCED_RANGE;
    if (CutToFolder(enginePath) == 0)
        return ERROR_BAD_PATHNAME;
    SetCurrentDirectoryW(enginePath);  // on failure the engine starts wherever setup was
    if (!AppendText(enginePath, PATH_CAPACITY, ENGINE_NAME))
        return ERROR_FILENAME_EXCED_RANGE;
    return 0;
}

// Runs the engine to its end. Returns 0 with its exit code, or the system's
// error code when it could not be started or its exit code not be read.
static DWORD RunEngine(const wchar_t* enginePath, wchar_t* command, DWORD* exitCode)
{
    PROCESS_INFORMATION engine;
    if (!StartProcess(enginePath, command, 0, &engine))
        return GetLastError();
    WaitForSingleObject(engine.hProcess, INFINITE);
    DWORD error = 0;
    if (!GetExitCodeProcess(engine.hProcess, exitCode))
        error = GetLastError();
    CloseProcessHandles(&engine);
    return error;
}

int RunInstaller(const wchar_t* tail)
{
    wchar_t command[INSTALL_COMMAND_CAPACITY];
    if (!ComposeEngineCommand(command, INSTALL_COMMAND_CAPACITY, tail))
        return ReportFailure(L"The arguments are too long.");
    wchar_t enginePath[PATH_CAPACITY];
    DWORD error = PrepareEngineFolder(enginePath);
    DWORD exitCode = 0;
    if (error == 0) {
        RemoveStaleDeleteList();
        error = RunEngine(enginePath, command, &exitCode);
    }
    if (error != 0)
        return ReportSystemFailure(error);
    if (exitCode != 0)
        return ReportFailure(L"Setup is not successful");
    ProcessDeleteList();
    HandOffRemoval();
    return 0;
}
