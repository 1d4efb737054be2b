// The lines of the log a package author can turn on with SETUP_LOG: one
// event a line, with the time and the process. Makes no system call, so it
// builds for the host as well.
#pragma once
#include "../../common/text.h"

// A line holds the time, the process, an event and a path or a command line.
const unsigned LOG_LINE_CAPACITY = 1100;

// The local time as the system gives it.
struct LogTime {
    unsigned year, month, day, hour, minute, second, millisecond;
};

// "2026-12-13 17:02:14.123 [1234] <event>: <detail>" and a CR LF; without
// ": <detail>" when detail is 0. A detail too long for the line is cut; the
// line end always fits.
void ComposeLogLine(Unit* line, unsigned capacity, const LogTime* time, unsigned processId,
                    const Unit* event, const Unit* detail);
