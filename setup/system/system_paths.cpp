#include <windows.h>
#include "system.h"

bool FetchProgramPath(wchar_t* path)
{
    // The call cuts a path that does not fit and still reports success, so
    // a result that fills the buffer counts as a failure.
    DWORD length = GetModuleFileNameW(0, path, PATH_CAPACITY);
    return length != 0 && length < PATH_CAPACITY;
}

typedef DWORD (WINAPI* GetTempPath2Call)(DWORD, wchar_t*);

bool FetchPrivateTempFolder(wchar_t* folder)
{
    GetTempPath2Call fetch = (GetTempPath2Call)FindLoadedCall(L"kernel32.dll", "GetTempPath2W");
    DWORD length = fetch != 0 ? fetch(PATH_CAPACITY, folder) : 0;
    return length != 0 && length < PATH_CAPACITY;
}

bool FetchTempFolder(wchar_t* folder)
{
    // Unlike most calls, this one reports the size it needs when the path
    // does not fit, which is also at least the capacity.
    DWORD length = GetTempPathW(PATH_CAPACITY, folder);
    return length != 0 && length < PATH_CAPACITY;
}
