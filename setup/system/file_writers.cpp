#include <windows.h>
#include "system.h"

// TokenUser and TokenOwner both answer with a record whose first field
// points at the SID.
static const unsigned char* ReadTokenSid(HANDLE token, TOKEN_INFORMATION_CLASS kind,
                                         void** answer)
{
    DWORD size = 0;
    if (!GetTokenInformation(token, kind, answer, TOKEN_ANSWER_CAPACITY, &size))
        return 0;
    return (const unsigned char*)answer[0];
}

// The accounts setup trusts, and whether it runs elevated or as SYSTEM.
// Without its token only SYSTEM and the Administrators are trusted, and
// setup counts as privileged.
static void ReadTrustedAccounts(FileWriters* writers)
{
    writers->trusted.user = 0;
    writers->trusted.owner = 0;
    writers->privileged = ReadAccountKind() != ACCOUNT_PLAIN;
    HANDLE token;
    if (!OpenProcessToken(THIS_PROCESS, TOKEN_QUERY, &token))
        return;
    writers->trusted.user = ReadTokenSid(token, TokenUser, writers->user);
    writers->trusted.owner = ReadTokenSid(token, TokenOwner, writers->owner);
    CloseHandle(token);
}

// FAT and exFAT keep no owners and no access lists.
static bool KeepsAccessLists(HANDLE file)
{
    DWORD flags = 0;
    if (!GetVolumeInformationByHandleW(file, 0, 0, 0, 0, &flags, 0, 0))
        return true;
    return (flags & FILE_PERSISTENT_ACLS) != 0;
}

void ReadFileWriters(HANDLE file, FileWriters* writers)
{
    ReadTrustedAccounts(writers);
    writers->keepsAccessLists = KeepsAccessLists(file);
    DWORD needed = 0;
    writers->accessListRead = GetKernelObjectSecurity(
        file, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, writers->descriptor,
        sizeof writers->descriptor, &needed) != 0;
    PSID owner = 0;
    PACL acl = 0;
    BOOL defaulted = FALSE;
    BOOL present = FALSE;
    if (writers->accessListRead) {
        GetSecurityDescriptorOwner(writers->descriptor, &owner, &defaulted);
        writers->accessListRead = GetSecurityDescriptorDacl(writers->descriptor, &present, &acl,
                                                            &defaulted)
            != 0;
    }
    writers->fileOwner = (const unsigned char*)owner;
    // No access list at all lets everyone do everything, as a NULL one does.
    writers->acl = present ? (const unsigned char*)acl : 0;
}
