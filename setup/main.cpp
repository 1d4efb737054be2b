#include <windows.h>
#include "setup.h"
#include "commands.h"
#include "command_lines.h"
#include "../common/message.h"
#include "../common/program.h"

const wchar_t PROGRAM_CAPTION[] = L"setup.exe";

int ProgramMain(HINSTANCE instance, HINSTANCE previous, wchar_t* tail, int showCommand)
{
    return SetupMain(instance, previous, tail, showCommand);
}

int SetupMain(HINSTANCE, HINSTANCE, wchar_t* tail, int)
{
    wchar_t programPath[PATH_CAPACITY];
    if (FetchProgramPath(programPath))
        Log(L"program", programPath);
    Log(L"command tail", tail);
    DropFirstQuotes(tail);
    switch (ChooseSetupCommand(tail)) {
    case COMMAND_INSTALL:
    case COMMAND_UNINSTALL:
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

typedef HINSTANCE (WINAPI* ShellExecuteCall)(HWND, const wchar_t*, const wchar_t*,
                                              const wchar_t*, const wchar_t*, INT);

void OpenWithShell(const wchar_t* target)
{
    ShellExecuteCall open = (ShellExecuteCall)LoadSystemCall(L"shell32.dll", "ShellExecuteW");
    // A relative name is looked up from the folder setup was started in.
    if (open != 0 && (INT_PTR)open(0, 0, target, 0, 0, SW_SHOWNORMAL) > 32)
        return;
    wchar_t text[OPEN_FAILURE_CAPACITY];
    ComposeOpenFailureText(text, OPEN_FAILURE_CAPACITY, target);
    ShowBox(0, text, L"ShellExecute", MB_ICONWARNING, EVENTLOG_WARNING_TYPE);
}
