#include "run_rules.h"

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
