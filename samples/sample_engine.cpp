// A sample installer engine, shipped as run.exe beside setup.exe. It shows
// the engine's side of the contract: it runs from the package folder,
// installs or removes its one file, names the package files for setup to
// delete in the temporary folder's delete list, and reports success with 0.
// Every path goes through the UTF-16 calls, and the list is UTF-16 LE with
// a byte order mark and CR LF: a package in any folder, whatever letters
// its name holds, names its own files exactly.
#include <windows.h>
#include <string.h>
#include <wchar.h>

static const wchar_t INSTALLED_FOLDER[] = L"C:\\SampleApp";
static const wchar_t INSTALLED_FILE[] = L"C:\\SampleApp\\hello.txt";
static const wchar_t LIST_NAME[] = L"quarn_install_delete_list.txt";
static const unsigned PATH_ROOM = 32768;

static bool WriteAll(HANDLE file, const void* bytes, DWORD count)
{
    DWORD written = 0;
    return WriteFile(file, bytes, count, &written, 0) && written == count;
}

static bool WriteLine(HANDLE file, const wchar_t* folder, const wchar_t* name)
{
    return WriteAll(file, folder, (DWORD)(wcslen(folder) * sizeof(wchar_t)))
        && WriteAll(file, name, (DWORD)(wcslen(name) * sizeof(wchar_t)))
        && WriteAll(file, L"\r\n", 2 * sizeof(wchar_t));
}

// This program's own folder with its trailing backslash, from its own
// path: the current folder is setup's choice, the program's path is not.
static bool FindOwnFolder(wchar_t* folder)
{
    DWORD length = GetModuleFileNameW(0, folder, PATH_ROOM);
    if (length == 0 || length >= PATH_ROOM)
        return false;
    wchar_t* backslash = wcsrchr(folder, L'\\');
    if (backslash == 0)
        return false;
    backslash[1] = 0;
    return true;
}

// Names the package's own files: setup deletes them once this engine has ended.
static bool WriteDeleteList()
{
    static wchar_t list[PATH_ROOM];
    static wchar_t folder[PATH_ROOM];
    DWORD length = GetTempPathW(PATH_ROOM, list);
    if (length == 0 || length + wcslen(LIST_NAME) >= PATH_ROOM || !FindOwnFolder(folder))
        return false;
    wcscat(list, LIST_NAME);
    HANDLE out = CreateFileW(list, GENERIC_WRITE, 0, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
    if (out == INVALID_HANDLE_VALUE)
        return false;
    const unsigned char mark[] = { 0xFF, 0xFE };
    bool written = WriteAll(out, mark, sizeof mark) && WriteLine(out, folder, L"run.exe")
        && WriteLine(out, folder, L"readme.txt");
    return CloseHandle(out) && written;
}

static bool Install()
{
    CreateDirectoryW(INSTALLED_FOLDER, 0);
    HANDLE out = CreateFileW(INSTALLED_FILE, GENERIC_WRITE, 0, 0, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, 0);
    if (out == INVALID_HANDLE_VALUE)
        return false;
    static const char text[] = "Hello from the sample application.\r\n";
    bool written = WriteAll(out, text, sizeof text - 1);
    return CloseHandle(out) && written;
}

int wmain(int argc, wchar_t** argv)
{
    bool install = argc >= 2 && wcscmp(argv[1], L"--install") == 0;
    bool uninstall = argc >= 2 && wcscmp(argv[1], L"--uninstall") == 0;
    if (install) {
        if (!Install())
            return 2;
    } else if (uninstall) {
        DeleteFileW(INSTALLED_FILE);
        RemoveDirectoryW(INSTALLED_FOLDER);
    } else {
        return 1;
    }
    return WriteDeleteList() ? 0 : 3;
}
