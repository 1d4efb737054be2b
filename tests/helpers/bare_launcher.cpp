// The floor of the install-overhead bench: the least a bootstrapper can do.
// It starts run.exe beside itself with "--install " and waits for it, and
// ends with its exit code. No C run-time, KERNEL32 alone, as setup.
#include <windows.h>

extern "C" void BareStart()
{
    wchar_t path[MAX_PATH + 16];
    DWORD length = GetModuleFileNameW(0, path, MAX_PATH);
    while (length > 0 && path[length - 1] != '\\')
        --length;
    const wchar_t engine[] = L"run.exe";
    for (unsigned i = 0; i < sizeof engine / sizeof engine[0]; ++i)
        path[length + i] = engine[i];
    wchar_t command[] = L"run.exe --install ";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    DWORD code = 1;
    if (CreateProcessW(path, command, 0, 0, TRUE, 0, 0, 0, &startup, &process)) {
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &code);
    }
    ExitProcess(code);
}
