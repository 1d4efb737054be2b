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
    // The root's own backslash comes first.
    ends[0] = (unsigned)at - 1;
    unsigned count = 1;
    for (; path[at] != 0; ++at) {
        if (path[at] != '\\' || path[at + 1] == 0)
            continue;
        if (count == capacity)
            return -1;
        ends[count++] = (unsigned)at;
    }
    return (int)count;
}

bool IsLinkEntry(unsigned long attributes, unsigned long tag)
{
    // FILE_ATTRIBUTE_REPARSE_POINT, and the name surrogate bit of a tag.
    return (attributes & 0x400) != 0 && (tag == 0 || (tag & 0x20000000) != 0);
}

bool IsLinkOnTheWay(const WalkedFolder* folder)
{
    return !folder->handleRead || IsLinkEntry(folder->attributes, folder->tag)
        || !folder->entryFound || IsLinkEntry(folder->entryAttributes, folder->entryTag);
}

WalkFailure ClassifyFolderOpenFailure(unsigned long status)
{
    switch (status) {
    case 0x80000603:  // STATUS_STOPPED_ON_SYMLINK
    case 0xC000050B:  // STATUS_REPARSE_POINT_ENCOUNTERED
    case 0xC0000279:  // STATUS_IO_REPARSE_TAG_NOT_HANDLED
        return WALK_FAILURE_LINK;
    case 0xC0000034:  // STATUS_OBJECT_NAME_NOT_FOUND
    case 0xC000003A:  // STATUS_OBJECT_PATH_NOT_FOUND
    case 0xC0000103:  // STATUS_NOT_A_DIRECTORY
        return WALK_FAILURE_NO_FOLDER;
    default:
        return WALK_FAILURE_OTHER;
    }
}

unsigned long JudgeOpenStatus(unsigned long status)
{
    return status == STATUS_OPLOCK_BREAKING ? STATUS_HELD_BY_ANOTHER : status;
}

unsigned CountSharedFolders(const Unit* held, const unsigned* heldEnds, unsigned heldCount,
                            const Unit* path, const unsigned* ends, unsigned count)
{
    unsigned shared = 0;
    unsigned at = 0;
    for (; shared < heldCount && shared < count && heldEnds[shared] == ends[shared]; ++shared) {
        for (; at <= ends[shared]; ++at)
            if (held[at] != path[at])
                return shared;
    }
    return shared;
}
