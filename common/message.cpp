#include <windows.h>
#include <stdarg.h>
// Each program's own, from its folder: Kestrowind links the calls, setup
// loads them on demand.
#include "box_calls.h"
#include "message.h"
#include "presence.h"
#include "program.h"
#include "text.h"

void ReadPresence(Presence* presence)
{
    DWORD session = 0;
    presence->sessionKnown = ProcessIdToSessionId(GetCurrentProcessId(), &session) != 0;
    presence->session = session;
    presence->stationVisible = IsStationVisible();
}

bool IsAnyoneThereToAnswer()
{
    Presence here;
    ReadPresence(&here);
    return CanAnyoneAnswer(here.sessionKnown, here.session, here.stationVisible);
}

BoxAudience ChooseBoxAudience()
{
    return !AreBoxesWanted()          ? BOX_TURNED_OFF
           : !IsAnyoneThereToAnswer() ? BOX_NOBODY_THERE
                                      : BOX_SHOWN;
}

// A box nobody sees is never answered: the program would wait until
// whoever started it gives up, often an hour later, and the real outcome
// would be lost. The box is noted before it opens, so that a run held up by
// a box leaves a trace of it.
void ShowBox(HWND owner, const wchar_t* text, const wchar_t* caption, unsigned style,
             unsigned eventType, const wchar_t* note)
{
    BoxAudience audience = ChooseBoxAudience();
    NoteBox(text, note, audience, eventType);
    if (audience == BOX_SHOWN && !CallMessageBox(owner, text, caption, style))
        NoteBox(text, note, BOX_CALL_MISSING, eventType);
}

void ShowMessageF(unsigned style, const wchar_t* format, ...)
{
    // wvsprintfW cannot be told a buffer size; it stops at its own limit of
    // 1024 units. Format into room of that size, then cut to what a box of
    // ours shows, so command-line text can never overrun.
    wchar_t formatted[FORMATTER_LIMIT];
    va_list values;
    va_start(values, format);
    CallFormat(formatted, format, values);
    va_end(values);
    CutText(formatted, MESSAGE_TEXT_CAPACITY - 1);
    ShowBox(CallGetFocus(), formatted, PROGRAM_CAPTION, style, EVENTLOG_INFORMATION_TYPE, 0);
}
