/* A sample installer engine for an MSI package, shipped as run.exe beside
   setup.exe and package.msi. It runs the system's msiexec on the package in
   its own folder, quietly, and passes msiexec's exit code on: setup then
   reports a failure, passes a restart code (3010, 1641) on, and passes
   1618 (another installation runs) on for deployment tools to retry.

     run.exe --install [properties]   msiexec /i package.msi /qn [properties]
     run.exe --uninstall              msiexec /x package.msi /qn

   After a success it names run.exe and package.msi in the delete list, so
   that setup removes the package folder. Windows Installer keeps its own
   copy of the package's database for removal; a repair that must copy
   files again asks for the original package, so a product that needs that
   keeps package.msi elsewhere (see the guide's MSI section). */
#include <windows.h>
#include <wchar.h>

#define PATH_ROOM 32768
#define COMMAND_ROOM 32768

static const wchar_t LIST_NAME[] = L"quarn_install_delete_list.txt";
static const wchar_t PACKAGE_NAME[] = L"package.msi";

static int WriteAll(HANDLE file, const void* bytes, DWORD count)
{
    DWORD written = 0;
    return WriteFile(file, bytes, count, &written, 0) && written == count;
}

static int WriteLine(HANDLE file, const wchar_t* folder, const wchar_t* name)
{
    return WriteAll(file, folder, (DWORD)(wcslen(folder) * sizeof(wchar_t)))
        && WriteAll(file, name, (DWORD)(wcslen(name) * sizeof(wchar_t)))
        && WriteAll(file, L"\r\n", 2 * sizeof(wchar_t));
}

/* This program's own folder with its trailing backslash, from its own path:
   the current folder is setup's choice, the program's path is not. */
static int FindOwnFolder(wchar_t* folder)
{
    DWORD length = GetModuleFileNameW(0, folder, PATH_ROOM);
    wchar_t* backslash;
    if (length == 0 || length >= PATH_ROOM)
        return 0;
    backslash = wcsrchr(folder, L'\\');
    if (backslash == 0)
        return 0;
    backslash[1] = 0;
    return 1;
}

/* UTF-16 with a byte order mark: any folder name is named exactly. */
static int WriteDeleteList(const wchar_t* folder)
{
    static wchar_t list[PATH_ROOM];
    static const unsigned char mark[] = { 0xFF, 0xFE };
    HANDLE out;
    int written;
    DWORD length = GetTempPathW(PATH_ROOM, list);
    if (length == 0 || length + wcslen(LIST_NAME) >= PATH_ROOM)
        return 0;
    wcscat(list, LIST_NAME);
    out = CreateFileW(list, GENERIC_WRITE, 0, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
    if (out == INVALID_HANDLE_VALUE)
        return 0;
    written = WriteAll(out, mark, sizeof mark) && WriteLine(out, folder, L"run.exe")
        && WriteLine(out, folder, PACKAGE_NAME);
    return CloseHandle(out) && written;
}

/* The system's msiexec by its full path: a bare name would be looked for
   in the package folder first. Returns its exit code, or 1 when it cannot
   be started. */
static DWORD RunMsiexec(const wchar_t* folder, const wchar_t* action, const wchar_t* properties)
{
    static wchar_t program[PATH_ROOM];
    static wchar_t command[COMMAND_ROOM];
    STARTUPINFOW startup;
    PROCESS_INFORMATION process;
    DWORD exitCode = 1;
    UINT length = GetSystemDirectoryW(program, PATH_ROOM);
    if (length == 0 || length + 16 >= PATH_ROOM)
        return 1;
    wcscat(program, L"\\msiexec.exe");
    if (wcslen(folder) + wcslen(properties) + 64 >= COMMAND_ROOM)
        return 1;
    _snwprintf(command, COMMAND_ROOM, L"msiexec.exe %ls \"%ls%ls\" /qn %ls", action, folder,
               PACKAGE_NAME, properties);
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    if (!CreateProcessW(program, command, 0, 0, FALSE, 0, 0, folder, &startup, &process))
        return 1;
    WaitForSingleObject(process.hProcess, INFINITE);
    if (!GetExitCodeProcess(process.hProcess, &exitCode))
        exitCode = 1;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return exitCode;
}

/* What follows "--install " on the command line, as setup wrote it:
   behind the program's name, quoted or not, and the word itself. */
static const wchar_t* FindProperties(const wchar_t* rest)
{
    if (*rest == L'"') {
        for (++rest; *rest != 0 && *rest != L'"'; ++rest)
            ;
        if (*rest == L'"')
            ++rest;
    } else {
        while (*rest != 0 && *rest != L' ' && *rest != L'\t')
            ++rest;
    }
    while (*rest == L' ' || *rest == L'\t')
        ++rest;
    if (wcsncmp(rest, L"--install", 9) != 0)
        return L"";
    for (rest += 9; *rest == L' '; ++rest)
        ;
    return rest;
}

int wmain(int argc, wchar_t** argv)
{
    static wchar_t folder[PATH_ROOM];
    DWORD exitCode;
    int install = argc >= 2 && wcscmp(argv[1], L"--install") == 0;
    int uninstall = argc >= 2 && wcscmp(argv[1], L"--uninstall") == 0;
    if ((!install && !uninstall) || !FindOwnFolder(folder))
        return 1;
    exitCode = install ? RunMsiexec(folder, L"/i", FindProperties(GetCommandLineW()))
                       : RunMsiexec(folder, L"/x", L"");
    /* 3010 and 1641: installed, a restart is needed or started. */
    if (exitCode == 0 || exitCode == ERROR_SUCCESS_REBOOT_REQUIRED
        || exitCode == ERROR_SUCCESS_REBOOT_INITIATED) {
        if (!WriteDeleteList(folder))
            return 1;
    }
    return (int)exitCode;
}
