// The system room's decisions and texts that need no system call, so that
// the host tests reach them: what a refused delete is worth, the accounts
// setup knows by their SIDs, and how a system error reads.
#pragma once
#include "../../common/text.h"

// What a failed delete is worth trying again, given the system's error, the
// status underneath it, and whether the volume is read-only.
enum DeleteRefusal {
    REFUSAL_GONE,       // no such file or folder
    REFUSAL_PASSING,    // in use, delete pending, or a program still running
    REFUSAL_FINAL,      // a real denial, write protection, a read-only volume, ...
};

// STATUS_DELETE_PENDING and STATUS_CANNOT_DELETE, which the system reports
// as "access denied".
const unsigned long STATUS_PENDING_DELETE = 0xC0000056;
const unsigned long STATUS_IMAGE_RUNNING = 0xC0000121;

DeleteRefusal ClassifyDeleteRefusal(unsigned long error, unsigned long status,
                                    bool readOnlyVolume);

// Whether a file marked for deletion is looked up again once setup's
// handle is closed, to tell a name that went from one another program still
// holds: always, but where the system let the name go with the handle, or
// setup held the file alone (no other program had it open, nor could open
// it); and then too where the volume says it is read-only or the file's
// attributes could not be opened for changing (Wine takes the mark on a
// read-only medium, says the name goes at once, and keeps the file).
bool NeedsSecondLook(bool nameGoesAtClose, bool heldAlone, bool readOnlyVolume,
                     bool unchangeable);

// LocalSystem (S-1-5-18) and the Administrators group (S-1-5-32-544), in
// the system's own binary layout.
extern const unsigned char SYSTEM_SID[];
extern const unsigned char ADMINISTRATORS_SID[];

// The smallest SID, and the size of one from its count of sub-authorities.
const unsigned SID_HEADER_SIZE = 8;
unsigned SidSize(const unsigned char* sid);

bool IsSameSid(const unsigned char* sid, const unsigned char* other);

// "LastError(<code>)", the code as eight lower-case hexadecimal digits.
void ComposeSystemFailureText(Unit* text, unsigned capacity, unsigned error);

// What the job setup runs in means for the removal copy, which it may have
// refused to let leave (copyKeptInJob).
enum JobFate {
    JOB_HARMLESS,  // no job, the copy left it, or it lets its processes live on
    JOB_CLOSING,   // it ends every process in it when its caller closes it
    JOB_UNKNOWN,   // it kept the copy, and its limits cannot be read
};
JobFate JudgeJob(bool inJob, bool limitsKnown, unsigned long limitFlags, bool copyKeptInJob);

// Whether a setup that moved its running file beside a removal copy kept in
// its caller's job also marks that file for deletion at the next start.
// The system deletes by the path's text then, as SYSTEM, following any
// link on the way: only a file in a folder that no plain user may change
// is marked, and that is SYSTEM's own temporary folder
// (inSystemsOwnFolder), never a folder every user may write. A job that
// lets the copy live on needs no mark: a pending one makes deployment
// tools report that a restart is due.
bool MayMarkMovedSetup(bool system, bool inSystemsOwnFolder, JobFate fate);

// The accounts whose files setup honours: SYSTEM, the Administrators, and
// setup's own token user and default owner (those of the files the engine,
// running with setup's token, writes). Either token SID may be 0.
struct TrustedSids {
    const unsigned char* user;
    const unsigned char* owner;
};

bool IsTrustedSid(const unsigned char* sid, const TrustedSids* trusted);

// True when no entry of the access list lets anyone outside the trusted set
// write or append to the file, or change its access list or owner. Only
// allow entries that apply to the file itself count; an entry of a kind
// that cannot be read counts against the list. A missing (NULL) access list
// lets everyone do everything: false.
bool LetsOnlyTrustedWrite(const unsigned char* acl, const TrustedSids* trusted);
