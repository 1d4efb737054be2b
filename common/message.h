#pragma once
#include <windows.h>

// The formatter writes at most this much, its NUL included.
const unsigned FORMATTER_LIMIT = 1024;
// A box shows at most 255 UTF-16 units and the NUL.
const unsigned MESSAGE_TEXT_CAPACITY = 256;

// Formats with the system's wsprintf language and shows the result in a box
// under the program's caption; style is MessageBoxW's buttons and icon.
void ShowMessageF(unsigned style, const wchar_t* format, ...);

// False in session 0 and on a window station that is not visible, such as
// a service's or a deployment tool's process: nobody sees a box there.
bool IsAnyoneThereToAnswer();

// What that answer is made of.
struct Presence {
    bool sessionKnown;
    unsigned long session;
    bool stationVisible;
};
void ReadPresence(Presence* presence);

// Who a box is for: shown, kept from a screen nobody sees, turned off for an
// unattended run, or not shown because the call could not be had.
enum BoxAudience { BOX_SHOWN, BOX_NOBODY_THERE, BOX_TURNED_OFF, BOX_CALL_MISSING };

// Whom a box would be for now: nobody where the run asked for none, or where
// nobody could see or answer it.
BoxAudience ChooseBoxAudience();

// Shows a box, or nothing where nobody could see or answer it or where the
// run asked for none. The program then goes on as if OK was pressed.
// eventType says what the text is, as the event log has it:
// EVENTLOG_ERROR_TYPE, _WARNING_TYPE or _INFORMATION_TYPE; note, when not 0,
// is written beside the text wherever the text goes instead of a box.
void ShowBox(HWND owner, const wchar_t* text, const wchar_t* caption, unsigned style,
             unsigned eventType, const wchar_t* note);
