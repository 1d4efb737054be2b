#include "run_rules.h"
#include "../common/presence.h"
#include "system/system_rules.h"

bool ShouldAskForElevation(unsigned long startError, bool someoneCanAnswer)
{
    return startError == ELEVATION_REQUIRED && someoneCanAnswer;
}

unsigned long ReadFailure(bool succeeded, unsigned long lastError)
{
    if (succeeded)
        return 0;
    return lastError != 0 ? lastError : UNEXPLAINED_FAILURE;
}

bool IsEngineSuccess(unsigned long exitCode)
{
    return exitCode == 0 || exitCode == REBOOT_REQUIRED || exitCode == REBOOT_INITIATED;
}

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

const Unit* ChooseCopyFolder(unsigned attempt, const Unit* privateFolder, const Unit* tempFolder,
                             bool sameFolder)
{
    // One folder under both names is tried once.
    if (privateFolder != 0 && tempFolder != 0 && sameFolder)
        privateFolder = 0;
    const Unit* order[2] = { privateFolder != 0 ? privateFolder : tempFolder,
                             privateFolder != 0 ? tempFolder : 0 };
    return attempt < 2 ? order[attempt] : 0;
}

bool ShouldStartThroughConsent(unsigned long startError, bool sessionKnown, unsigned long session,
                               bool stationVisible)
{
    return ShouldAskForElevation(startError, CanAnyoneAnswer(sessionKnown, session, stationVisible));
}
