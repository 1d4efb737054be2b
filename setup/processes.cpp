#include <windows.h>
#include "setup.h"

bool StartProcess(const wchar_t* application, wchar_t* commandLine, DWORD flags,
                  PROCESS_INFORMATION* process)
{
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    return CreateProcessW(application, commandLine, 0, 0, TRUE, flags, 0, 0, &startup, process)
        != 0;
}

void CloseProcessHandles(PROCESS_INFORMATION* process)
{
    CloseHandle(process->hThread);
    CloseHandle(process->hProcess);
}
