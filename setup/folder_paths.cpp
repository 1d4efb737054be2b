#include "folder_paths.h"

static unsigned CountBackslashes(const char* path, LeadByteTest isLeadByte)
{
    unsigned count = 0;
    for (; *path != 0; path += CharacterWidth(path, isLeadByte))
        if (*path == '\\')
            ++count;
    return count;
}

bool IsRootFolder(const char* folder, LeadByteTest isLeadByte)
{
    unsigned backslashes = CountBackslashes(folder, isLeadByte);
    if (folder[0] == '\\' && folder[1] == '\\')
        return backslashes <= 4;
    return backslashes <= 1;
}

char* CutToFolder(char* path, LeadByteTest isLeadByte)
{
    char* backslash = FindLastBackslash(path, isLeadByte);
    if (backslash != 0)
        backslash[1] = 0;
    return backslash;
}
