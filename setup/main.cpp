#include <windows.h>
#include <shellapi.h>
#include "setup.h"
#include "commands.h"
#include "removal/removal.h"
#include "../common/message.h"
#include "../common/program.h"
#include "../common/text.h"

const wchar_t PROGRAM_CAPTION[] = L"setup.exe";

int ProgramMain(HINSTANCE instance, HINSTANCE previous, wchar_t* tail, int showCommand)
{
    return SetupMain(instance, previous, tail, showCommand);
}

static int RunCommand(wchar_t* tail);

int SetupMain(HINSTANCE, HINSTANCE, wchar_t* tail, int)
{
    int exitCode = RunCommand(tail);
    // The last line of each run, whatever it did.
    LogNumber("setup ends with exit code", exitCode);
    return exitCode;
}

// An uninstall passes nothing on: what was typed behind the dash is named,
// so that "setup -s", typed for "silent", shows as the removal it is.
static const unsigned DROPPED_TEXT_CAPACITY = 600;

static void LogDroppedRest(const wchar_t* argument)
{
    wchar_t text[DROPPED_TEXT_CAPACITY] = L"uninstall; '";
    if (argument[0] == 0 || argument[1] == 0)
        return;
    // A rest too long for the line is not spelled out.
    if (!AppendText(text, DROPPED_TEXT_CAPACITY, argument)
        || !AppendText(text, DROPPED_TEXT_CAPACITY, L"' not passed on"))
        CopyText(text, DROPPED_TEXT_CAPACITY, L"uninstall; what follows the dash is not passed on");
    Log("command", text);
}

static int RunCommand(wchar_t* tail)
{
    PrepareLogName();
    wchar_t programPath[PATH_CAPACITY];
    if (FetchProgramPath(programPath))
        Log("program", programPath);
    Log("command tail", tail);
    ReadFirstArgument(tail);
    SetupCommand command = ChooseSetupCommand(tail);
    if (command == COMMAND_INSTALL || command == COMMAND_UNINSTALL || command == COMMAND_REMOVE)
        EnforceRedirectionTrust();
    switch (command) {
    case COMMAND_UNINSTALL:
        LogDroppedRest(tail);
        return RunInstaller(tail);
    case COMMAND_INSTALL:
        return RunInstaller(tail);
    case COMMAND_OPEN:
        OpenWithShell(FindCommandRest(tail));
        return 0;
    case COMMAND_MESSAGE:
        // The rest is a value for "%s", never a format of its own.
        ShowMessageF(MB_OK, L"%s", FindCommandRest(tail));
        return 0;
    case COMMAND_REMOVE:
        // A tail that is no hand-off ends with "invalid parameter": a
        // deployment tool trying "setup /S" must not record a success.
        return RunRemovalWorker(tail);
    }
    return 0;
}

typedef BOOL (WINAPI* ShellExecuteExCall)(SHELLEXECUTEINFOW*);
typedef HRESULT (WINAPI* ComStartCall)(void*, DWORD);

// The shell may hand the open to a handler it starts through COM or on
// another thread: COM is started as an apartment first, and the open is
// complete before setup ends.
void OpenWithShell(const wchar_t* target)
{
    ComStartCall startCom = (ComStartCall)LoadSystemCall(L"ole32.dll", "CoInitializeEx");
    if (startCom != 0)
        startCom(0, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    ShellExecuteExCall open = (ShellExecuteExCall)LoadSystemCall(L"shell32.dll",
                                                                 "ShellExecuteExW");
    SHELLEXECUTEINFOW request;
    ZeroMemory(&request, sizeof request);
    request.cbSize = sizeof request;
    // No error box of the shell's own: setup shows its warning.
    request.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    // A relative name is looked up from the folder setup was started in.
    request.lpFile = target;
    request.nShow = SW_SHOWNORMAL;
    if (open != 0 && open(&request))
        return;
    SetupBox box = { TEXT_OPEN_FAILED, 0, target, 0, false, 0, L"ShellExecute" };
    ShowSetupBox(&box, MB_ICONWARNING, EVENTLOG_WARNING_TYPE, 0);
}
