#include "tail.h"

// Control characters count as blanks, as the system's own argument splitting
// treats tabs and such. Bytes from 0x80 up are letters of the ANSI code page
// (an "Ä" in a folder name), so they belong to a name.
static bool IsBlank(char c)
{
    unsigned char code = (unsigned char)c;
    return code >= 0x01 && code <= 0x20;
}

static bool IsNameCharacter(char c)
{
    return (unsigned char)c > 0x20;
}

char* FindCommandLineTail(char* commandLine)
{
    char* scan = commandLine;
    if (*scan == '"') {
        // A quoted name may hold blanks; nothing inside the quotes counts.
        ++scan;
        while (*scan != '"' && *scan != 0)
            ++scan;
        if (*scan == '"')
            ++scan;
    } else {
        while (IsNameCharacter(*scan))
            ++scan;
    }
    while (IsBlank(*scan))
        ++scan;
    return scan;
}

int ChooseShowCommand(unsigned long startupFlags, unsigned short showWindow)
{
    if (startupFlags & USES_SHOW_WINDOW)
        return showWindow;
    return SHOW_DEFAULT;
}
