// The decisions of an engine run, apart from the calls whose results they
// weigh, so that the host tests reach them.
#pragma once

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
