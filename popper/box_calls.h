// The user-interface calls behind the shared box, as Kestrowind makes them:
// its whole job is a box, so it links USER32 and calls them directly. The
// shared box includes this file by name from the program's own folder
// (setup/system/box_calls.h is setup's).
#pragma once
#include <windows.h>
#include <stdarg.h>
#include "../common/message.h"

inline bool CallMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, unsigned style)
{
    MessageBoxW(owner, text, caption, style);
    return true;
}

inline HWND CallGetFocus()
{
    return GetFocus();
}

inline void CallFormat(wchar_t* buffer, const wchar_t* format, va_list values)
{
    wvsprintfW(buffer, format, values);
}

inline bool IsStationVisible()
{
    USEROBJECTFLAGS flags;
    DWORD needed = 0;
    if (!GetUserObjectInformationW(GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof flags,
                                   &needed))
        return true;
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}

// Kestrowind's whole job is its box: nothing turns it off.
inline bool AreBoxesWanted()
{
    return true;
}

// Kestrowind keeps no log, and its text is no failure to report elsewhere.
inline void NoteBox(const wchar_t*, const wchar_t*, BoxAudience, unsigned)
{
}
