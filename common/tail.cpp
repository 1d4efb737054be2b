#include "tail.h"

// Control characters count as blanks, as the system's own argument splitting
// treats tabs and such. Every unit above the blank is part of a name: the
// letters of any language, in any folder name.
static bool IsBlank(Unit c)
{
    return c >= 0x01 && c <= 0x20;
}

static bool IsNameCharacter(Unit c)
{
    return c > 0x20;
}

Unit* FindCommandLineTail(Unit* commandLine)
{
    Unit* scan = commandLine;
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
