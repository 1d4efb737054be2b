#include "folder_paths.h"

static bool StartsWith(const Unit* text, const Unit* start)
{
    for (; *start != 0; ++text, ++start)
        if (*text != *start)
            return false;
    return true;
}

static unsigned CountBackslashes(const Unit* path)
{
    unsigned count = 0;
    for (; *path != 0; ++path)
        if (*path == '\\')
            ++count;
    return count;
}

bool IsRootFolder(const Unit* folder)
{
    // "\\?\" and "\\.\" hand the rest to the system unparsed; behind them a
    // share is written "UNC\server\share\".
    bool share = false;
    if (StartsWith(folder, U16("\\\\?\\")) || StartsWith(folder, U16("\\\\.\\"))) {
        folder += 4;
        if (StartsWith(folder, U16("UNC\\")) || StartsWith(folder, U16("unc\\"))) {
            folder += 4;
            share = true;
        }
    } else if (StartsWith(folder, U16("\\\\"))) {
        folder += 2;
        share = true;
    }
    return CountBackslashes(folder) <= (share ? 2u : 1u);
}

Unit* CutToFolder(Unit* path)
{
    Unit* backslash = FindLastBackslash(path);
    if (backslash != 0)
        backslash[1] = 0;
    return backslash;
}

bool IsDotEntry(const Unit* name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}
