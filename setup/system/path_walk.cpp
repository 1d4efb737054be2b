#include "path_walk.h"

static bool StartsWith(const Unit* text, const char* start)
{
    for (; *start != 0; ++text, ++start)
        if (*text != (Unit)*start)
            return false;
    return true;
}

static bool IsDriveRoot(const Unit* text)
{
    Unit letter = (Unit)(text[0] | 0x20);
    return letter >= 'a' && letter <= 'z' && text[1] == ':' && text[2] == '\\';
}

// Past "server\share\": -1 when either part is missing.
static int SkipShare(const Unit* path, int at)
{
    for (int part = 0; part < 2; ++part) {
        int start = at;
        while (path[at] != 0 && path[at] != '\\')
            ++at;
        if (at == start || path[at] != '\\')
            return -1;
        ++at;
    }
    return at;
}

// Where the first folder below the root begins, or -1.
static int FindRootEnd(const Unit* path)
{
    if (IsDriveRoot(path))
        return 3;
    if (StartsWith(path, "\\\\?\\") && IsDriveRoot(path + 4))
        return 7;
    if (StartsWith(path, "\\\\?\\UNC\\") || StartsWith(path, "\\\\?\\unc\\"))
        return SkipShare(path, 8);
    if (StartsWith(path, "\\\\") && path[2] != '?' && path[2] != '.')
        return SkipShare(path, 2);
    return -1;
}

int FindFolderEnds(const Unit* path, unsigned* ends, unsigned capacity)
{
    int at = FindRootEnd(path);
    if (at < 0)
        return -1;
    unsigned count = 0;
    for (; path[at] != 0; ++at) {
        if (path[at] != '\\' || path[at + 1] == 0)
            continue;
        if (count == capacity)
            return -1;
        ends[count++] = (unsigned)at;
    }
    return (int)count;
}
