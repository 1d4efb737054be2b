#include "list_rules.h"

// The access rights that let someone change what the list says, or who may:
// FILE_WRITE_DATA, FILE_APPEND_DATA, WRITE_DAC, WRITE_OWNER, and the generic
// rights that include them (GENERIC_WRITE, GENERIC_ALL), and MAXIMUM_ALLOWED.
static const unsigned WRITING_RIGHTS = 0x2 | 0x4 | 0x40000 | 0x80000 | 0x40000000 | 0x10000000
    | 0x02000000;

// Entry kinds and flags of the system's access lists.
static const unsigned char ACCESS_ALLOWED = 0;
static const unsigned char ACCESS_ALLOWED_COMPOUND = 4;
static const unsigned char ACCESS_ALLOWED_OBJECT = 5;
static const unsigned char ACCESS_ALLOWED_CALLBACK = 9;
static const unsigned char ACCESS_ALLOWED_CALLBACK_OBJECT = 11;
static const unsigned char INHERIT_ONLY = 0x08;

// The header of an access list and of an entry.
static const unsigned LIST_HEADER_SIZE = 8;
static const unsigned ENTRY_HEADER_SIZE = 4;

static unsigned ReadShort(const unsigned char* bytes)
{
    return bytes[0] | bytes[1] << 8;
}

static unsigned ReadLong(const unsigned char* bytes)
{
    return ReadShort(bytes) | (unsigned)ReadShort(bytes + 2) << 16;
}

bool IsTrustedSid(const unsigned char* sid, const TrustedSids* trusted)
{
    return IsSameSid(sid, SYSTEM_SID) || IsSameSid(sid, ADMINISTRATORS_SID)
        || (trusted->user != 0 && IsSameSid(sid, trusted->user))
        || (trusted->owner != 0 && IsSameSid(sid, trusted->owner));
}

static bool IsAllowEntry(unsigned char kind)
{
    return kind == ACCESS_ALLOWED || kind == ACCESS_ALLOWED_COMPOUND
        || kind == ACCESS_ALLOWED_OBJECT || kind == ACCESS_ALLOWED_CALLBACK
        || kind == ACCESS_ALLOWED_CALLBACK_OBJECT;
}

// One entry of entrySize bytes: false when it lets an untrusted account write.
static bool EntryIsHarmless(const unsigned char* entry, unsigned entrySize,
                            const TrustedSids* trusted)
{
    if (!IsAllowEntry(entry[0]) || (entry[1] & INHERIT_ONLY) != 0)
        return true;
    if (entrySize < ENTRY_HEADER_SIZE + 4)
        return false;
    if ((ReadLong(entry + ENTRY_HEADER_SIZE) & WRITING_RIGHTS) == 0)
        return true;
    // Object and compound entries carry more before the SID; they are not
    // read here.
    if (entry[0] != ACCESS_ALLOWED && entry[0] != ACCESS_ALLOWED_CALLBACK)
        return false;
    const unsigned char* sid = entry + ENTRY_HEADER_SIZE + 4;
    unsigned room = entrySize - ENTRY_HEADER_SIZE - 4;
    return room >= SID_HEADER_SIZE && SidSize(sid) <= room && IsTrustedSid(sid, trusted);
}

bool LetsOnlyTrustedWrite(const unsigned char* acl, const TrustedSids* trusted)
{
    if (acl == 0)
        return false;
    unsigned listSize = ReadShort(acl + 2);
    unsigned count = ReadShort(acl + 4);
    unsigned offset = LIST_HEADER_SIZE;
    for (unsigned i = 0; i < count; ++i) {
        if (offset + ENTRY_HEADER_SIZE > listSize)
            return false;
        unsigned entrySize = ReadShort(acl + offset + 2);
        if (entrySize < ENTRY_HEADER_SIZE || offset + entrySize > listSize
            || !EntryIsHarmless(acl + offset, entrySize, trusted))
            return false;
        offset += entrySize;
    }
    return true;
}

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
