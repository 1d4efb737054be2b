// The user-interface calls behind the shared box, as setup makes them: it
// loads them from the system folder only on a path that shows a box, so
// that a run without one never pays for USER32. (Kestrowind, whose whole
// job is a box, links them: popper/box_calls.h.)
#pragma once
#include <windows.h>
#include <stdarg.h>
#include "../../common/message.h"

// MessageBoxW; false when the call could not be had.
bool CallMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, unsigned style);
// GetFocus; no window when the call could not be had.
HWND CallGetFocus();
// wvsprintfW into a buffer of FORMATTER_LIMIT units; an empty text when the
// call could not be had.
void CallFormat(wchar_t* buffer, const wchar_t* format, va_list values);
// Whether the process's window station is one a user sees; true when that
// cannot be told.
bool IsStationVisible();

// False when SETUP_QUIET is set (to anything but 0): an unattended run in a
// user's session, where a box would wait for a click nobody gives.
bool AreBoxesWanted();
// Logs a box's text, with its note, and whom it is for, before it opens. A
// text nobody sees goes to the Application event log instead, under the
// program's name, so that no failure in session 0, in a service or in a
// quiet run goes unseen.
void NoteBox(const wchar_t* text, const wchar_t* note, BoxAudience audience, unsigned eventType);
