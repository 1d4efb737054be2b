// A DLL planted beside a program under a system library's name. When it is
// loaded it leaves "planted-dll-loaded.txt" in the current folder.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*)
{
    if (reason == DLL_PROCESS_ATTACH)
        CloseHandle(CreateFileA("planted-dll-loaded.txt", GENERIC_WRITE, 0, 0, CREATE_ALWAYS, 0, 0));
    return TRUE;
}
