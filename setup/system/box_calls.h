// The user-interface calls behind the shared box, as setup makes them: it
// loads them from the system folder only on a path that shows a box, so
// that a run without one never pays for USER32. (Kestrowind, whose whole
// job is a box, links them: popper/box_calls.h.)
#pragma once
#include <windows.h>
#include <stdarg.h>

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

// Logs a box's text and whether it was shown. A text nobody saw goes to the
// Application event log instead, under the program's name, so that no
// failure in session 0 or in a service goes unseen.
void NoteBox(const wchar_t* text, bool shown, unsigned eventType);
