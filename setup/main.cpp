#include <windows.h>
#include "setup.h"
#include "commands.h"
#include "../common/message.h"
#include "../common/program.h"

const wchar_t PROGRAM_CAPTION[] = L"setup.exe";

int ProgramMain(HINSTANCE instance, HINSTANCE previous, wchar_t* tail, int showCommand)
{
    return SetupMain(instance, previous, tail, showCommand);
}

int SetupMain(HINSTANCE, HINSTANCE, wchar_t* tail, int)
{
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

void OpenWithShell(const wchar_t* target)
{
    // A relative name is looked up from the folder setup was started in.
    HINSTANCE result = ShellExecuteW(0, 0, target, 0, 0, SW_SHOWNORMAL);
    if ((INT_PTR)result > 32)
        return;
    wchar_t text[OPEN_FAILURE_CAPACITY];
    ComposeOpenFailureText(text, OPEN_FAILURE_CAPACITY, target);
    ShowBox(0, text, L"ShellExecute", MB_ICONWARNING);
}
