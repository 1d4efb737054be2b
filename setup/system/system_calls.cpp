#include <windows.h>
#include "system.h"

// LOAD_LIBRARY_SEARCH_SYSTEM32, for systems whose headers may lack it.
static const DWORD FROM_SYSTEM_FOLDER = 0x00000800;

// Loading a library that is already loaded only counts it up, so nothing is
// kept between calls; the process's end lets go of it.
// Windows 7 without KB2533623 refuses the flag: there the library is named
// by its full path in the system folder, never looked for elsewhere.
static HMODULE LoadFromSystemFolder(const wchar_t* library)
{
    HMODULE module = LoadLibraryExW(library, 0, FROM_SYSTEM_FOLDER);
    if (module != 0 || GetLastError() != ERROR_INVALID_PARAMETER)
        return module;
    wchar_t path[PATH_CAPACITY];
    UINT length = GetSystemDirectoryW(path, PATH_CAPACITY);
    if (length == 0 || length >= PATH_CAPACITY || !AppendText(path, PATH_CAPACITY, L"\\")
        || !AppendText(path, PATH_CAPACITY, library))
        return 0;
    return LoadLibraryExW(path, 0, LOAD_WITH_ALTERED_SEARCH_PATH);
}

void* FindLoadedCall(const wchar_t* library, const char* name)
{
    return (void*)GetProcAddress(GetModuleHandleW(library), name);
}

void* LoadSystemCall(const wchar_t* library, const char* name)
{
    HMODULE module = LoadFromSystemFolder(library);
    if (module == 0)
        return 0;
    return (void*)GetProcAddress(module, name);
}
