// The process entry: takes the place of a C run-time start-up.
#include <windows.h>
#include "program.h"
#include "tail.h"

// LOAD_LIBRARY_SEARCH_SYSTEM32, for systems whose headers may lack it.
static const DWORD SEARCH_SYSTEM_FOLDER_ONLY = 0x00000800;

typedef BOOL (WINAPI* SetDefaultDllDirectoriesCall)(DWORD);

// A setup program is often started from a downloads folder. Without this,
// a DLL planted beside it under a system library's name would be loaded
// when the system resolves a delay-loaded or indirect dependency.
static void LimitLibrarySearch()
{
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    SetDefaultDllDirectoriesCall limit = (SetDefaultDllDirectoriesCall)(void*)
        GetProcAddress(kernel, "SetDefaultDllDirectories");
    if (limit != 0 && limit(SEARCH_SYSTEM_FOLDER_ONLY))
        return;
    // Older systems: at least take the current folder out of the search.
    SetDllDirectoryW(L"");
}

static int FetchShowCommand()
{
    STARTUPINFOW startup;
    startup.dwFlags = 0;
    GetStartupInfoW(&startup);
    return ChooseShowCommand(startup.dwFlags, startup.wShowWindow);
}

extern "C" void ProgramStart();

// Windows moves an image to a random address only when the image carries
// base relocations; without them it loads the image at its preferred
// address every time, whatever its DYNAMIC_BASE flag says. The x64 code
// addresses everything relative to the instruction and needs no
// relocation of its own: this one address gives the linker a relocation to
// write, and the loader a directory to move the image by.
extern "C" __attribute__((used, section(".rdata$relocation"))) void (*const RELOCATION_ANCHOR)() =
    ProgramStart;

extern "C" __attribute__((externally_visible)) void ProgramStart()
{
    LimitLibrarySearch();
    wchar_t* tail = FindCommandLineTail(GetCommandLineW());
    int showCommand = FetchShowCommand();
    ExitProcess(ProgramMain(GetModuleHandleW(0), 0, tail, showCommand));
}
