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

// Windows answers a query without a job handle for the job the calling
// process is in. Wine answers it with zeros, as if for a job without
// limits: the answer counts only where the job's accounting, asked the
// same way, has at least this process active in it.
static bool ReadOwnJobLimits(DWORD* limitFlags)
{
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
    ZeroMemory(&accounting, sizeof accounting);
    ZeroMemory(&limits, sizeof limits);
    if (!QueryInformationJobObject(0, JobObjectBasicAccountingInformation, &accounting,
                                   sizeof accounting, 0)
        || accounting.ActiveProcesses == 0
        || !QueryInformationJobObject(0, JobObjectExtendedLimitInformation, &limits,
                                      sizeof limits, 0))
        return false;
    *limitFlags = limits.BasicLimitInformation.LimitFlags;
    return true;
}

JobFate ReadJobFate(bool copyKeptInJob)
{
    BOOL inJob = FALSE;
    if (!copyKeptInJob || !IsProcessInJob(THIS_PROCESS, 0, &inJob) || !inJob)
        return JOB_HARMLESS;
    DWORD limitFlags = 0;
    bool known = ReadOwnJobLimits(&limitFlags);
    return JudgeJob(true, known, limitFlags, true);
}
