#include "list_rules.h"

ListVerdict JudgeList(const ListFacts* facts, const TrustedSids* trusted)
{
    // A second name would let someone put a trusted file's content under
    // the list's name; a link would lead the read somewhere else.
    if (facts->links != 1 || facts->reparsePoint)
        return LIST_LINKED;
    if (facts->stale)
        return LIST_STALE;
    // Without owners every file looks alike: only an ordinary user's own
    // temporary folder, which nobody else may write, is taken on trust.
    if (!facts->keepsAccessLists)
        return facts->privileged ? LIST_NO_OWNERS : LIST_TRUSTED;
    if (facts->owner == 0 || !IsTrustedSid(facts->owner, trusted))
        return LIST_FOREIGN_OWNER;
    if (!facts->accessListRead || !LetsOnlyTrustedWrite(facts->acl, trusted))
        return LIST_FOREIGN_WRITER;
    return LIST_TRUSTED;
}

bool MayDeleteList(ListVerdict verdict, bool readWhole)
{
    return verdict == LIST_TRUSTED && readWhole;
}

ListFolders ChooseListFolders(bool system, bool privateFolderNamed, bool sameFolder)
{
    return system && privateFolderNamed && !sameFolder ? LIST_IN_PRIVATE_THEN_TEMP
                                                       : LIST_IN_TEMP_ONLY;
}

unsigned ComposeListFolders(bool system, const Unit* privateFolder, const Unit* tempFolder,
                            bool sameFolder, Unit folders[][PATH_CAPACITY])
{
    if (tempFolder == 0)
        return 0;
    unsigned count = 0;
    if (ChooseListFolders(system, privateFolder != 0, sameFolder) == LIST_IN_PRIVATE_THEN_TEMP
        && CopyText(folders[count], PATH_CAPACITY, privateFolder))
        ++count;
    if (CopyText(folders[count], PATH_CAPACITY, tempFolder))
        ++count;
    return count;
}

bool MayHonourAnsiLine(bool insideSetupFolder, bool plainAscii, bool programPathFitsCodePage)
{
    return insideSetupFolder || (plainAscii && programPathFitsCodePage);
}
