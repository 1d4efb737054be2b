#include <windows.h>
#include "../common/message.h"
#include "../common/program.h"

const char PROGRAM_CAPTION[] = "Kestrowind";

int PopperMain(HINSTANCE, HINSTANCE, char* tail, int)
{
    // The text is a value for the format, so a percent sign in it shows as it is.
    ShowMessageF(MB_OK, "%s\n", tail);
    return 0;
}

int ProgramMain(HINSTANCE instance, HINSTANCE previous, char* tail, int showCommand)
{
    return PopperMain(instance, previous, tail, showCommand);
}
