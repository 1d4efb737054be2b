// The decisions of an engine run, apart from the calls whose results they
// weigh, so that the host tests reach them.
#pragma once
#include "../common/text.h"
#include "limits.h"

// ERROR_ELEVATION_REQUIRED, which the mingw headers lack.
const unsigned long ELEVATION_REQUIRED = 740;
// ERROR_GEN_FAILURE: a call that failed without saying why.
const unsigned long UNEXPLAINED_FAILURE = 31;

// Only an engine the system refused for want of administrator rights goes
// through the elevation prompt, and only where someone can answer it.
bool ShouldAskForElevation(unsigned long startError, bool someoneCanAnswer);

// 0 for a call that succeeded; otherwise the system's error code, never 0:
// a failure reported without a code is still a failure.
unsigned long ReadFailure(bool succeeded, unsigned long lastError);

// ERROR_SUCCESS_REBOOT_REQUIRED and ERROR_SUCCESS_REBOOT_INITIATED: the
// product is installed, and the system needs a restart. Deployment tools
// read both as success.
const unsigned long REBOOT_REQUIRED = 3010;
const unsigned long REBOOT_INITIATED = 1641;

// Whether the engine's exit code is a success, to be followed by the list
// pass and the removal.
bool IsEngineSuccess(unsigned long exitCode);

// ERROR_INSTALL_ALREADY_RUNNING: another installation runs; deployment tools
// try again later.
const unsigned long ALREADY_RUNNING = 1618;

// setup's exit code after an engine that failed: the engine's 1618 passes
// on, so that deployment tools retry; every other failure is 1.
int ChooseFailureExitCode(unsigned long engineExitCode);

// The folder the removal copy is made in at each attempt (0, 1, ...), or 0
// when none is left: the private temporary folder first (for SYSTEM
// C:\Windows\SystemTemp, which only SYSTEM may write; C:\Windows\Temp
// every user may write, and the system looks for the copy's libraries
// beside it), then the usual one. Either may be 0 when it is not known;
// sameFolder says that both name one folder (by what it is, not by its
// spelling), which is then tried once.
const Unit* ChooseCopyFolder(unsigned attempt, const Unit* privateFolder, const Unit* tempFolder,
                             bool sameFolder);

// The folders the copy is tried in, in order, from what the system named:
// each folder with whether its call succeeded. Returns how many (0 to 2).
unsigned ComposeCopyFolders(const Unit* privateFolder, bool privateKnown, const Unit* tempFolder,
                            bool tempKnown, bool sameFolder, Unit folders[][PATH_CAPACITY]);

// Whether a start refused for want of administrator rights goes through
// the consent prompt, from what is known of the session and the station:
// never where nobody can answer it.
bool ShouldStartThroughConsent(unsigned long startError, bool sessionKnown, unsigned long session,
                               bool stationVisible);
