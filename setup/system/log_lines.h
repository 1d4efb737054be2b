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
// ": <detail>" when detail is 0. Control characters of the texts (C0, DEL,
// U+0085, U+2028, U+2029) are written as \xNN or \uNNNN. A detail too long
// for the line is cut; the line end always fits.
void ComposeLogLine(Unit* line, unsigned capacity, const LogTime* time, unsigned processId,
                    const char* event, const Unit* detail);

// Whether setup may write its log into the file it opened. When setup runs
// elevated or as SYSTEM, the name comes from whoever set SETUP_LOG, and the
// folder may be one any user can change: a link, a second name of another
// file, or a pipe or a device would make setup write where that user
// chose.
enum LogFileVerdict {
    LOG_FILE_USABLE,
    LOG_FILE_LINK,         // a reparse point
    LOG_FILE_SECOND_NAME,  // more than one link
    LOG_FILE_NO_DISK_FILE, // a pipe, a console, a device
    LOG_FILE_FOREIGN,      // someone outside the trusted accounts owns it or may change it
    LOG_FILE_NOT_A_LOG,    // it holds something else than setup's lines
};

// How every log line begins, "2026-12-14 19:49:55.795 [": a 'd' stands for
// a decimal digit.
const char LOG_LINE_START[] = "dddd-dd-dd dd:dd:dd.ddd [";
const unsigned LOG_LINE_START_LENGTH = sizeof LOG_LINE_START - 1;

// Whether a file's first bytes are those of a log line of setup's; a file
// too short to tell is not.
bool BeginsAsLog(const char* bytes, unsigned count);

// writersTrusted: the file is owned by an account setup trusts, and only
// such accounts may change it or who may (the delete list's rule), on a
// volume that keeps owners. Anyone else could stretch each line's wait by
// appending to it, or make setup turn the log off. madeForIt: the file was
// empty, or begins as setup's log does: whoever names SETUP_LOG may name a
// file of the system's, which a privileged setup would otherwise lengthen.
LogFileVerdict JudgeLogFile(bool privileged, bool reparsePoint, unsigned links, bool diskFile,
                            bool writersTrusted, bool madeForIt);

// SETUP_LOG's value as set, e.g. by `set SETUP_LOG="C:\q.log"`: one pair
// of surrounding double quotes dropped, in place. False when nothing is
// left.
bool DropLogQuotes(Unit* name);
