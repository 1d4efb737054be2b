#include <windows.h>
#include "list_trust.h"

// An owner and an access list of a few entries; a list whose descriptor
// does not fit is refused.
static const unsigned DESCRIPTOR_CAPACITY = 1024;
// A token's answer about its user or default owner: a pointer and one SID.
static const unsigned TOKEN_ANSWER_CAPACITY = 128;

struct TokenFacts {
    void* user[TOKEN_ANSWER_CAPACITY / sizeof(void*)];
    void* owner[TOKEN_ANSWER_CAPACITY / sizeof(void*)];
    TrustedSids trusted;
    bool privileged;
};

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
static void ReadTokenFacts(TokenFacts* facts)
{
    facts->trusted.user = 0;
    facts->trusted.owner = 0;
    facts->privileged = ReadAccountKind() != ACCOUNT_PLAIN;
    HANDLE token;
    if (!OpenProcessToken(THIS_PROCESS, TOKEN_QUERY, &token))
        return;
    facts->trusted.user = ReadTokenSid(token, TokenUser, facts->user);
    facts->trusted.owner = ReadTokenSid(token, TokenOwner, facts->owner);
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

ListVerdict JudgeOpenList(HANDLE list, const StaleLists* stale, BY_HANDLE_FILE_INFORMATION* file,
                          FileId* id)
{
    if (!GetFileInformationByHandle(list, file) || !ReadFileId(list, id))
        return LIST_UNREADABLE;
    TokenFacts token;
    ReadTokenFacts(&token);
    ListFacts facts;
    facts.links = file->nNumberOfLinks;
    facts.reparsePoint = (file->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    facts.stale = stale != 0 && IsOneOf(id, stale->ids, stale->count);
    facts.keepsAccessLists = KeepsAccessLists(list);
    facts.privileged = token.privileged;
    DWORD descriptor[DESCRIPTOR_CAPACITY / sizeof(DWORD)];
    DWORD needed = 0;
    facts.accessListRead = GetKernelObjectSecurity(
        list, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, descriptor,
        sizeof descriptor, &needed) != 0;
    PSID owner = 0;
    PACL acl = 0;
    BOOL defaulted = FALSE;
    BOOL present = FALSE;
    if (facts.accessListRead) {
        GetSecurityDescriptorOwner(descriptor, &owner, &defaulted);
        facts.accessListRead = GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted)
            != 0;
    }
    facts.owner = (const unsigned char*)owner;
    // No access list at all lets everyone do everything, as a NULL one does.
    facts.acl = present ? (const unsigned char*)acl : 0;
    return JudgeList(&facts, &token.trusted);
}
