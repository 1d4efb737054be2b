#include <windows.h>
#include <shellapi.h>
#include "setup.h"
#include "command_lines.h"
#include "commands.h"
#include "run_rules.h"
#include "list/list.h"
#include "removal/removal.h"
#include "../common/message.h"
#include "../common/text.h"

static const wchar_t ENGINE_NAME[] = L"run.exe";
const unsigned FAILURE_TEXT_CAPACITY = 1024;

// Every failure shows under the "Setup Failure" caption, in the user's
// language.
static void ShowFailure(SetupBox* box, const wchar_t* note)
{
    box->captionId = TEXT_SETUP_FAILURE;
    ShowSetupBox(box, MB_OK, EVENTLOG_ERROR_TYPE, note);
}

// The box says what the user needs; the log and the event, where the text
// goes instead of a box, also name the engine's own code, in decimal as
// installers document them and in hexadecimal as crashes are known.
static int ReportEngineFailure(DWORD exitCode)
{
    wchar_t note[FAILURE_TEXT_CAPACITY] = L"The engine run.exe ended with ";
    AppendDecimal(note, FAILURE_TEXT_CAPACITY, (int)exitCode);
    AppendText(note, FAILURE_TEXT_CAPACITY, L" (0x");
    AppendHexadecimal(note, FAILURE_TEXT_CAPACITY, exitCode, 8);
    AppendText(note, FAILURE_TEXT_CAPACITY, L").");
    SetupBox box = { TEXT_NOT_SUCCESSFUL, 0, 0, 0, false, 0, 0 };
    ShowFailure(&box, note);
    return ChooseFailureExitCode(exitCode);
}

static int ReportArgumentsTooLong()
{
    SetupBox box = { TEXT_ARGUMENTS_TOO_LONG, 0, 0, 0, false, 0, 0 };
    ShowFailure(&box, 0);
    return 1;
}

// The code, and under it in the box what the system says it means.
static int ReportSystemFailure(DWORD error)
{
    wchar_t text[FAILURE_TEXT_CAPACITY];
    ComposeSystemFailureText(text, FAILURE_TEXT_CAPACITY, error);
    SetupBox box = { 0, text, 0, error, false, 0, 0 };
    ShowFailure(&box, 0);
    return 1;
}

// Another run of this package, or another package's setup that kept its
// lock past the wait's bound: the system's own words, in the user's
// language in the box and in English in the log, and the code that
// deployment tools take as "try again later".
static int ReportAlreadyRunning()
{
    wchar_t text[FAILURE_TEXT_CAPACITY];
    if (!DescribeSystemError(ERROR_INSTALL_ALREADY_RUNNING, ENGLISH_LANGUAGE, text,
                             FAILURE_TEXT_CAPACITY)
        && !DescribeSystemError(ERROR_INSTALL_ALREADY_RUNNING, 0, text, FAILURE_TEXT_CAPACITY))
        ComposeSystemFailureText(text, FAILURE_TEXT_CAPACITY, ERROR_INSTALL_ALREADY_RUNNING);
    SetupBox box = { 0, text, 0, ERROR_INSTALL_ALREADY_RUNNING, true, 0, 0 };
    ShowFailure(&box, 0);
    return ERROR_INSTALL_ALREADY_RUNNING;
}

// Makes setup's folder current, so the engine runs from there, and names the
// engine in that folder. Started by its bare name alone, a missing run.exe
// would be looked for on the system's search path too, and some other
// program of that name would be started with --install. The folder keeps
// its backslash: a bare "T:" would mean the folder current on drive T, not
// its root. Returns 0 or the system's error code.
static DWORD PrepareEngineFolder(const wchar_t* programPath, wchar_t* folder, wchar_t* enginePath)
{
    CopyText(folder, PATH_CAPACITY, programPath);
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
typedef BOOL (WINAPI* ShellExecuteExCall)(SHELLEXECUTEINFOW*);

static bool StartElevated(const wchar_t* folder, const wchar_t* enginePath, const wchar_t* command,
                          HANDLE* engine)
{
    ShellExecuteExCall shellStart = (ShellExecuteExCall)LoadSystemCall(L"shell32.dll",
                                                                       "ShellExecuteExW");
    if (shellStart == 0)
        return false;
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
    if (!shellStart(&start))
        return false;
    *engine = start.hProcess;
    return true;
}

// The system's start of a program waits, with no bound, for anyone who
// holds an oplock on its file to let go, and any user who can read the
// package may hold one on the engine. A privileged setup first opens the
// engine through the walk, which answers at once, and keeps that handle
// while the system starts it: no new oplock that would hold the start up
// is granted on a file someone else has open. 0 when there is nothing to
// keep; the system's error when the engine is held so.
static DWORD HoldEngineForStart(const wchar_t* enginePath, HANDLE* held)
{
    *held = 0;
    if (ReadAccountKind() == ACCOUNT_PLAIN)
        return 0;
    bool linked;
    HANDLE engine = OpenPath(enginePath, FILE_READ_DATA,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                             0, &linked);
    if (engine != INVALID_HANDLE_VALUE)
        *held = engine;
    else if (GetLastError() == ERROR_SHARING_VIOLATION)
        return ERROR_SHARING_VIOLATION;
    // Anything else the start itself meets and reports.
    return 0;
}

// Returns 0, or the system's error code of the start that failed.
static DWORD StartEngine(const wchar_t* folder, const wchar_t* enginePath, wchar_t* command,
                         HANDLE* engine, bool* elevated)
{
    Log("engine command line", command);
    Log("engine folder", folder);
    HANDLE held;
    DWORD heldError = HoldEngineForStart(enginePath, &held);
    if (heldError != 0)
        return heldError;
    PROCESS_INFORMATION started;
    bool direct = StartProcess(enginePath, command, 0, &started);
    DWORD error = ReadFailure(direct, GetLastError());
    if (held != 0)
        CloseHandle(held);
    if (direct) {
        Log("engine started", L"directly");
        CloseHandle(started.hThread);
        *engine = started.hProcess;
        return 0;
    }
    // Where nobody can answer the prompt, the refusal stands.
    Presence here;
    ReadPresence(&here);
    if (!ShouldStartThroughConsent(error, here.sessionKnown, here.session, here.stationVisible))
        return error;
    *elevated = StartElevated(folder, enginePath, command, engine);
    if (*elevated)
        Log("engine started", L"through elevation");
    return ReadFailure(*elevated, GetLastError());
}

// What one run carries from the engine's start to setup's end.
struct EngineRun {
    HANDLE lock;      // the list lock, or 0
    HANDLE engine;    // the engine's process, once started
    HANDLE armed;     // arms the removal copy; 0 when no copy runs
    DWORD exitCode;
    HANDLE own;       // setup's own file, held from the start; 0 when it cannot be told
    FileId program;   // its identity, read then; zero when unknown
    bool elevated;    // started through the consent prompt
    CopyPlace copy;   // where the removal copy runs, and whether it may leave the caller's job
};

// Runs the engine to its end, and starts the removal copy meanwhile.
// Returns 0 with its exit code, or the system's error code when it could
// not be started or its exit code not be read.
static DWORD RunEngine(const wchar_t* programPath, const wchar_t* folder, const wchar_t* enginePath,
                       wchar_t* command, EngineRun* run)
{
    DWORD error = StartEngine(folder, enginePath, command, &run->engine, &run->elevated);
    if (error != 0) {
        LogError("engine not started", error);
        return error;
    }
    // Made only now, so that the engine inherits nothing meant for the copy.
    run->armed = StartRemovalCopy(programPath, run->own, &run->program, run->engine, run->lock,
                                  &run->copy);
    WaitForSingleObject(run->engine, INFINITE);
    bool read = GetExitCodeProcess(run->engine, &run->exitCode) != 0;
    error = ReadFailure(read, GetLastError());
    if (error != 0)
        LogError("engine exit code not read", error);
    else
        LogNumber("engine exit code", (int)run->exitCode);
    return error;
}

// Takes turns with other setups, runs the engine and honours its lists.
// Returns 0, the system's error code, or ERROR_INSTALL_ALREADY_RUNNING.
static DWORD RunInTurn(const wchar_t* programPath, const wchar_t* folder,
                       const wchar_t* enginePath, wchar_t* command, EngineRun* run)
{
    NativeView view;
    EnterNativeView(&view);
    ListPlaces lists;
    FindListPlaces(&lists);
    ListLockOutcome taken = TakeListLock(&lists, programPath, &run->lock);
    if (taken == LIST_LOCK_BUSY) {
        LeaveNativeView(&view);
        return ERROR_INSTALL_ALREADY_RUNNING;
    }
    bool nested = taken == LIST_LOCK_NESTED;
    SideLists side;
    ListPlaces passes = lists;
    if (nested) {
        SetAsideOuterLists(&lists, &side);
        LeaveOutStuckFolders(&lists, &side, &passes);
    }
    StaleLists stale;
    RemoveStaleDeleteLists(&passes, taken == LIST_LOCK_TAKEN, &stale);
    // The engine, the consent prompt and the copy start in setup's own view.
    LeaveNativeView(&view);
    DWORD error = RunEngine(programPath, folder, enginePath, command, run);
    EnterNativeView(&view);
    if (error == 0 && IsEngineSuccess(run->exitCode))
        ProcessDeleteLists(programPath, &run->program, &passes, &stale, run->elevated,
                           run->engine);
    if (run->engine != 0)
        CloseHandle(run->engine);
    if (nested)
        PutBackOuterLists(&lists, &side);
    LeaveNativeView(&view);
    // Before any box: another setup waits for this lock meanwhile.
    ReleaseListLock(run->lock);
    return error;
}

int RunInstaller(const wchar_t* tail)
{
    wchar_t command[INSTALL_COMMAND_CAPACITY];
    if (!ComposeEngineCommand(command, INSTALL_COMMAND_CAPACITY, tail))
        return ReportArgumentsTooLong();
    wchar_t programPath[PATH_CAPACITY];
    wchar_t folder[PATH_CAPACITY];
    wchar_t enginePath[PATH_CAPACITY];
    DWORD error = FetchProgramPath(programPath)
        ? PrepareEngineFolder(programPath, folder, enginePath)
        : ERROR_FILENAME_EXCED_RANGE;
    // An unarmed copy ends with setup and removes nothing: the failures
    // below leave it so.
    EngineRun run;
    ZeroMemory(&run, sizeof run);
    // Before anything else can change what the name leads to. Without it,
    // no copy is made and setup stays: it never moves or deletes a file it
    // cannot tell for its own.
    if (error == 0) {
        run.own = OpenOwnFile(programPath);
        if (run.own == 0 || !ReadFileId(run.own, &run.program)) {
            RemovalOutcome unknown = { REMOVAL_NOT_THE_FILE, GetLastError() };
            LogRemoval(&unknown, programPath);
        }
    }
    if (error == 0)
        error = RunInTurn(programPath, folder, enginePath, command, &run);
    if (error == ERROR_INSTALL_ALREADY_RUNNING)
        return ReportAlreadyRunning();
    if (error != 0)
        return ReportSystemFailure(error);
    if (!IsEngineSuccess(run.exitCode))
        return ReportEngineFailure(run.exitCode);
    ArmRemovalCopy(run.armed);
    LeaveThePackage(programPath, &run.program, &run.copy);
    // A deployment tool reads a restart code as success with a restart.
    if (run.exitCode == REBOOT_REQUIRED)
        LogNumber("installed, a restart is needed; setup ends with", (int)run.exitCode);
    else if (run.exitCode == REBOOT_INITIATED)
        LogNumber("installed, the engine has started a restart; setup ends with",
                  (int)run.exitCode);
    return (int)run.exitCode;
}
