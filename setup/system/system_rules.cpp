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
