#include <windows.h>
#include "setup.h"

// An owner-only security descriptor holds a header and one SID of at most
// SECURITY_MAX_SID_SIZE bytes; a token's answer about its user or default
// owner holds a pointer and one SID.
static const unsigned DESCRIPTOR_CAPACITY = 256;
static const unsigned TOKEN_ANSWER_CAPACITY = 256;

static bool IsWellKnown(PSID owner, WELL_KNOWN_SID_TYPE type)
{
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof sid;
    return CreateWellKnownSid(type, 0, sid, &size) && EqualSid(owner, sid);
}

// TokenUser and TokenOwner both answer with a record whose first field
// points at the SID.
static bool IsTokenSid(HANDLE token, TOKEN_INFORMATION_CLASS kind, PSID owner)
{
    void* answer[TOKEN_ANSWER_CAPACITY / sizeof(void*)];
    DWORD size = 0;
    return GetTokenInformation(token, kind, answer, sizeof answer, &size)
        && EqualSid(owner, (PSID)answer[0]);
}

// Trusted owners: the system, the administrators, and this process's own
// account or the default owner its token gives to the files it creates,
// which are those the engine writes with setup's token.
static bool IsTrustedOwner(PSID owner)
{
    if (IsWellKnown(owner, WinLocalSystemSid) || IsWellKnown(owner, WinBuiltinAdministratorsSid))
        return true;
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    bool trusted = IsTokenSid(token, TokenUser, owner) || IsTokenSid(token, TokenOwner, owner);
    CloseHandle(token);
    return trusted;
}

// A volume without persistent access lists (FAT) keeps no owners: there
// every file would look alike, and the list is taken as it always was.
static bool KeepsOwners(HANDLE file)
{
    DWORD flags = 0;
    if (!GetVolumeInformationByHandleW(file, 0, 0, 0, 0, &flags, 0, 0))
        return true;
    return (flags & FILE_PERSISTENT_ACLS) != 0;
}

bool IsListTrusted(HANDLE list)
{
    // A second name would let someone put a trusted file's content under
    // the list's name.
    BY_HANDLE_FILE_INFORMATION file;
    if (!GetFileInformationByHandle(list, &file) || file.nNumberOfLinks != 1)
        return false;
    if (!KeepsOwners(list))
        return true;
    DWORD descriptor[DESCRIPTOR_CAPACITY / sizeof(DWORD)];
    DWORD needed = 0;
    if (!GetKernelObjectSecurity(list, OWNER_SECURITY_INFORMATION, descriptor, sizeof descriptor,
                                 &needed))
        return false;
    PSID owner = 0;
    BOOL defaulted = FALSE;
    return GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) && owner != 0
        && IsTrustedOwner(owner);
}
