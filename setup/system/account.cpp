#include <windows.h>
#include "system.h"

// A token user and its SID: a pointer and one SID.
static const unsigned TOKEN_USER_CAPACITY = 128;

static AccountKind ReadTokenKind()
{
    HANDLE token;
    // Without its token, setup takes itself for the most powerful account:
    // every check that guards a privileged run then applies.
    if (!OpenProcessToken(THIS_PROCESS, TOKEN_QUERY, &token))
        return ACCOUNT_SYSTEM;
    void* user[TOKEN_USER_CAPACITY / sizeof(void*)];
    DWORD size = 0;
    AccountKind kind = ACCOUNT_SYSTEM;
    if (GetTokenInformation(token, TokenUser, user, sizeof user, &size)
        && !IsSameSid((const unsigned char*)user[0], SYSTEM_SID)) {
        TOKEN_ELEVATION elevation;
        bool elevated = !GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation,
                                             &size)
            || elevation.TokenIsElevated != 0;
        kind = elevated ? ACCOUNT_ELEVATED : ACCOUNT_PLAIN;
    }
    CloseHandle(token);
    return kind;
}

// A process's token keeps its user and its elevation for the process's
// life: it is read once, at the first question, and never again for each
// delete and each log line.
static AccountKind accountKind;
static bool accountKnown;

AccountKind ReadAccountKind()
{
    if (!accountKnown) {
        accountKind = ReadTokenKind();
        accountKnown = true;
    }
    return accountKind;
}

// ProcessRedirectionTrustPolicy, which older headers lack, and its one flag.
static const int REDIRECTION_TRUST_POLICY = 16;
static const DWORD ENFORCE_REDIRECTION_TRUST = 1;
typedef BOOL (WINAPI* SetMitigationCall)(int, void*, SIZE_T);

void EnforceRedirectionTrust()
{
    if (ReadAccountKind() == ACCOUNT_PLAIN)
        return;
    SetMitigationCall set = (SetMitigationCall)FindLoadedCall(L"kernel32.dll",
                                                              "SetProcessMitigationPolicy");
    DWORD policy = ENFORCE_REDIRECTION_TRUST;
    // Older systems refuse the policy; setup's own link checks still hold.
    if (set != 0 && set(REDIRECTION_TRUST_POLICY, &policy, sizeof policy))
        Log("redirection trust enforced", 0);
    else
        LogError("redirection trust not enforced", set != 0 ? GetLastError() : ERROR_PROC_NOT_FOUND);
}
