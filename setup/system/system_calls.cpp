#include <windows.h>
#include "../setup.h"

// LOAD_LIBRARY_SEARCH_SYSTEM32, for systems whose headers may lack it.
static const DWORD FROM_SYSTEM_FOLDER = 0x00000800;

// Loading a library that is already loaded only counts it up, so nothing is
// kept between calls; the process's end lets go of it.
void* LoadSystemCall(const wchar_t* library, const char* name)
{
    HMODULE module = LoadLibraryExW(library, 0, FROM_SYSTEM_FOLDER);
    if (module == 0)
        return 0;
    return (void*)GetProcAddress(module, name);
}
