#include "system_rules.h"

DeleteRefusal ClassifyDeleteRefusal(unsigned long error, unsigned long status,
                                    bool readOnlyVolume)
{
    // ERROR_FILE_NOT_FOUND and ERROR_PATH_NOT_FOUND
    if (error == 2 || error == 3)
        return REFUSAL_GONE;
    if (readOnlyVolume)
        return REFUSAL_FINAL;
    // ERROR_SHARING_VIOLATION and ERROR_DELETE_PENDING
    if (error == 32 || error == 303)
        return REFUSAL_PASSING;
    // ERROR_ACCESS_DENIED: passing only for a file whose delete is pending
    // or a program that still runs.
    if (error == 5 && (status == STATUS_PENDING_DELETE || status == STATUS_IMAGE_RUNNING))
        return REFUSAL_PASSING;
    return REFUSAL_FINAL;
}

// Revision, count of sub-authorities, the six-byte authority (5: NT), then
// each sub-authority as four bytes, low byte first.
const unsigned char SYSTEM_SID[] = { 1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0 };
const unsigned char ADMINISTRATORS_SID[] = { 1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 2, 0, 0 };

unsigned SidSize(const unsigned char* sid)
{
    return SID_HEADER_SIZE + 4u * sid[1];
}

bool IsSameSid(const unsigned char* sid, const unsigned char* other)
{
    unsigned size = SidSize(sid);
    if (size != SidSize(other))
        return false;
    for (unsigned i = 0; i < size; ++i)
        if (sid[i] != other[i])
            return false;
    return true;
}

bool NeedsSecondLook(bool nameGoesAtClose, bool heldAlone, bool readOnlyVolume,
                     bool unchangeable)
{
    return !(nameGoesAtClose || heldAlone) || readOnlyVolume || unchangeable;
}

void ComposeSystemFailureText(Unit* text, unsigned capacity, unsigned error)
{
    CopyText(text, capacity, U16("LastError("));
    AppendHexadecimal(text, capacity, error, 8);
    AppendText(text, capacity, U16(")"));
}

// JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE, _BREAKAWAY_OK and _SILENT_BREAKAWAY_OK.
static const unsigned long JOB_KILLS_ON_CLOSE = 0x2000;
static const unsigned long JOB_LETS_LEAVE = 0x0800 | 0x1000;

JobFate JudgeJob(bool inJob, bool limitsKnown, unsigned long limitFlags, bool copyKeptInJob)
{
    if (!inJob || !copyKeptInJob)
        return JOB_HARMLESS;
    if (!limitsKnown)
        return JOB_UNKNOWN;
    return (limitFlags & JOB_KILLS_ON_CLOSE) != 0 && (limitFlags & JOB_LETS_LEAVE) == 0
        ? JOB_CLOSING
        : JOB_HARMLESS;
}

bool MayMarkMovedSetup(bool system, bool inSystemsOwnFolder, JobFate fate)
{
    return system && inSystemsOwnFolder && fate != JOB_HARMLESS;
}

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
