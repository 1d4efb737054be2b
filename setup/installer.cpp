#include <windows.h>
#include "setup.h"
#include "command_lines.h"
#include "folder_paths.h"
#include "../common/message.h"
#include "../common/text.h"

static const char FAILURE_CAPTION[] = "Setup Failure";
static const char ENGINE_NAME[] = "\\run.exe";
const unsigned FAILURE_TEXT_CAPACITY = 1024;

static int ReportFailure(const char* text)
{
    MessageBoxA(0, text, FAILURE_CAPTION, MB_OK);
    return 1;
}

static int ReportSystemFailure(DWORD error)
{
    char text[FAILURE_TEXT_CAPACITY];
    wsprintfA(text, "LastError(%08x)", error);
    return ReportFailure(text);
}

// Makes setup's folder current, so the engine runs from there, and names the
// engine in that folder. Started by its bare name alone, a missing run.exe
// would be looked for on the system's search path too, and some other
// program of that name would be started with --install.
static bool PrepareEngineFolder(char* enginePath)
{
    if (!FetchProgramPath(enginePath))
        return false;
    char* backslash = CutToFolder(enginePath, IsAnsiLeadByte);
    if (backslash == 0) {
        SetLastError(ERROR_BAD_PATHNAME);
        return false;
    }
    *backslash = 0;
    SetCurrentDirectoryA(enginePath);  // on failure the engine starts wherever setup was
    if (!AppendText(enginePath, PATH_CAPACITY, ENGINE_NAME)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    return true;
}

// Runs the engine to its end; false with the system's error when it could
// not be started or its exit code could not be read.
static bool RunEngine(const char* enginePath, char* command, DWORD* exitCode)
{
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessA(enginePath, command, 0, 0, TRUE, 0, 0, 0, &startup, &process))
        return false;
    WaitForSingleObject(process.hProcess, INFINITE);
    BOOL known = GetExitCodeProcess(process.hProcess, exitCode);
    DWORD error = GetLastError();
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    SetLastError(error);
    return known != 0;
}

int RunInstaller(const char* tail)
{
    char command[INSTALL_COMMAND_CAPACITY];
    if (!ComposeEngineCommand(command, sizeof command, tail))
        return ReportFailure("The arguments are too long for the installer.");
    char enginePath[PATH_CAPACITY];
    if (!PrepareEngineFolder(enginePath))
        return ReportSystemFailure(GetLastError());
    DWORD exitCode;
    if (!RunEngine(enginePath, command, &exitCode))
        return ReportSystemFailure(GetLastError());
    if (exitCode != 0)
        return ReportFailure("Setup is not successful");
    ProcessDeleteList();
    HandOffRemoval();
    return 0;
}
