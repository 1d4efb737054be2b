#include "presence.h"

bool CanAnyoneAnswer(bool sessionKnown, unsigned long session, bool stationVisible)
{
    if (sessionKnown && session == 0)
        return false;
    return stationVisible;
}
