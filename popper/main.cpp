#include <windows.h>
#include "../common/message.h"
#include "../common/program.h"

const wchar_t PROGRAM_CAPTION[] = L"Kestrowind";

int PopperMain(HINSTANCE, HINSTANCE, wchar_t* tail, int)
{
    // The text is a value for the format, so a percent sign in it shows as it is.
    ShowMessageF(MB_OK, L"%s\n", tail);
    return 0;
}

int ProgramMain(HINSTANCE instance, HINSTANCE previous, wchar_t* tail, int showCommand)
{
    return PopperMain(instance, previous, tail, showCommand);
}
