#include <windows.h>
#include "system.h"

// Room for an attribute list of one attribute: 48 bytes on x64 systems.
static const unsigned ATTRIBUTE_LIST_CAPACITY = 128;

bool StartProcess(const wchar_t* application, wchar_t* commandLine, DWORD flags,
                  PROCESS_INFORMATION* process)
{
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    return CreateProcessW(application, commandLine, 0, 0, TRUE, flags, 0, 0, &startup, process)
        != 0;
}

bool StartProcessWithHandles(const wchar_t* application, wchar_t* commandLine,
                             const wchar_t* folder, DWORD flags, HANDLE* handles, unsigned count,
                             PROCESS_INFORMATION* process)
{
    void* room[ATTRIBUTE_LIST_CAPACITY / sizeof(void*)];
    LPPROC_THREAD_ATTRIBUTE_LIST list = (LPPROC_THREAD_ATTRIBUTE_LIST)room;
    SIZE_T size = sizeof room;
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size))
        return false;
    STARTUPINFOEXW startup;
    ZeroMemory(&startup, sizeof startup);
    startup.StartupInfo.cb = sizeof startup;
    // Nobody waits for these processes to show a window: no busy cursor.
    startup.StartupInfo.dwFlags = STARTF_FORCEOFFFEEDBACK;
    startup.lpAttributeList = list;
    bool started = UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles,
                                             count * sizeof(HANDLE), 0, 0)
        && CreateProcessW(application, commandLine, 0, 0, TRUE,
                          flags | EXTENDED_STARTUPINFO_PRESENT, 0, folder, &startup.StartupInfo,
                          process);
    DeleteProcThreadAttributeList(list);
    return started;
}

void CloseProcessHandles(PROCESS_INFORMATION* process)
{
    CloseHandle(process->hThread);
    CloseHandle(process->hProcess);
}
