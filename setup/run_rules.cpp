#include "run_rules.h"
#include "../common/presence.h"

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

int ChooseFailureExitCode(unsigned long engineExitCode)
{
    return engineExitCode == ALREADY_RUNNING ? (int)ALREADY_RUNNING : 1;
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

unsigned ComposeCopyFolders(const Unit* privateFolder, bool privateKnown, const Unit* tempFolder,
                            bool tempKnown, bool sameFolder, Unit folders[][PATH_CAPACITY])
{
    unsigned count = 0;
    for (unsigned attempt = 0; attempt < 2; ++attempt) {
        const Unit* chosen = ChooseCopyFolder(attempt, privateKnown ? privateFolder : 0,
                                              tempKnown ? tempFolder : 0,
                                              privateKnown && tempKnown && sameFolder);
        if (chosen != 0 && CopyText(folders[count], PATH_CAPACITY, chosen))
            ++count;
    }
    return count;
}

bool ShouldStartThroughConsent(unsigned long startError, bool sessionKnown, unsigned long session,
                               bool stationVisible)
{
    return ShouldAskForElevation(startError, CanAnyoneAnswer(sessionKnown, session, stationVisible));
}
