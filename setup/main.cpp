#include <windows.h>
#include "setup.h"
#include "commands.h"
#include "command_lines.h"
#include "../common/message.h"
#include "../common/program.h"

const char PROGRAM_CAPTION[] = "setup.exe";

int ProgramMain(HINSTANCE instance, HINSTANCE previous, char* tail, int showCommand)
{
    return SetupMain(instance, previous, tail, showCommand);
}

int SetupMain(HINSTANCE, HINSTANCE, char* tail, int)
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
        ShowMessageF(MB_OK, "%s", FindCommandRest(tail));
        return 0;
    case COMMAND_REMOVE:
        RunRemovalWorker(tail);
        return 0;
    }
    return 0;
}

void OpenWithShell(const char* target)
{
    // A relative name is looked up from the folder setup was started in.
    HINSTANCE result = ShellExecuteA(0, 0, target, 0, 0, SW_SHOWNORMAL);
    if ((INT_PTR)result > 32)
        return;
    char text[OPEN_FAILURE_CAPACITY];
    ComposeOpenFailureText(text, sizeof text, target);
    MessageBoxA(0, text, "ShellExecute", MB_ICONWARNING);
}

bool FetchProgramPath(char* path)
{
    // The call cuts a path that does not fit and still reports success, so
    // a result that fills the buffer counts as a failure.
    DWORD length = GetModuleFileNameA(0, path, PATH_CAPACITY);
    return length != 0 && length < PATH_CAPACITY;
}

bool FetchTempFolder(char* folder)
{
    // Unlike most calls, this one reports the size it needs when the path
    // does not fit, which is also at least the capacity.
    DWORD length = GetTempPathA(PATH_CAPACITY, folder);
    return length != 0 && length < PATH_CAPACITY;
}
