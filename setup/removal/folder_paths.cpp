#include "folder_paths.h"

static bool StartsWith(const Unit* text, const Unit* start)
{
    for (; *start != 0; ++text, ++start)
        if (*text != *start)
            return false;
    return true;
}

static Unit Capital(Unit letter)
{
    return letter >= 'a' && letter <= 'z' ? (Unit)(letter - 'a' + 'A') : letter;
}

// Letters compared without their case, as the system reads these prefixes.
static bool StartsWithWord(const Unit* text, const Unit* start)
{
    for (; *start != 0; ++text, ++start)
        if (Capital(*text) != *start)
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
    // Behind "\\?\GLOBALROOT\" a volume is named "Device\<volume>\".
    bool share = false;
    if (StartsWith(folder, U16("\\\\?\\")) || StartsWith(folder, U16("\\\\.\\"))) {
        folder += 4;
        if (StartsWithWord(folder, U16("UNC\\"))) {
            folder += 4;
            share = true;
        } else if (StartsWithWord(folder, U16("GLOBALROOT\\"))) {
            folder += 11;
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

bool MakeComparableFolder(const Unit* folder, Unit* comparable, unsigned capacity)
{
    const Unit* rest = folder;
    bool share = false;
    if (StartsWith(folder, U16("\\\\.\\")))
        return false;
    if (StartsWith(folder, U16("\\\\?\\"))) {
        rest = folder + 4;
        share = StartsWithWord(rest, U16("UNC\\"));
        bool drive = rest[0] != 0 && rest[1] == ':' && rest[2] == '\\';
        if (!share && !drive)
            return false;
        if (share)
            rest += 4;
    }
    if (!CopyText(comparable, capacity, share ? U16("\\\\") : U16(""))
        || !AppendText(comparable, capacity, rest))
        return false;
    unsigned length = TextLength(comparable);
    if (length > 0 && comparable[length - 1] == '\\')
        comparable[length - 1] = 0;
    return true;
}

bool IsVolumeRoot(const Unit* folder, const Unit* volumePath)
{
    if (IsRootFolder(folder))
        return true;
    const unsigned capacity = 300;
    Unit folderForm[capacity];
    Unit volumeForm[capacity];
    if (!MakeComparableFolder(folder, folderForm, capacity)
        || !MakeComparableFolder(volumePath, volumeForm, capacity))
        return false;
    unsigned i = 0;
    while (folderForm[i] != 0 && Capital(folderForm[i]) == Capital(volumeForm[i]))
        ++i;
    return folderForm[i] == 0 && volumeForm[i] == 0;
}

FolderVerdict JudgeFolder(const FolderFacts* facts, bool protectedKnown)
{
    if (!protectedKnown || facts->volumeFolder || facts->protectedMatch
        || facts->parentIsWindows || facts->parentIsProfiles || facts->grandparentIsProfiles)
        return FOLDER_PROTECTED;
    return facts->identified ? FOLDER_REMOVABLE : FOLDER_UNIDENTIFIED;
}
