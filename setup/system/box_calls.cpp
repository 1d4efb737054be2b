#include "box_calls.h"
#include "../../common/message.h"
#include "system.h"
#include "../../common/text.h"

typedef int (WINAPI* MessageBoxCall)(HWND, const wchar_t*, const wchar_t*, UINT);
typedef HWND (WINAPI* GetFocusCall)();
typedef int (WINAPI* FormatCall)(wchar_t*, const wchar_t*, va_list);
typedef HWINSTA (WINAPI* GetStationCall)();
typedef BOOL (WINAPI* GetObjectInformationCall)(HANDLE, int, void*, DWORD, DWORD*);

static void* LoadUserCall(const char* name)
{
    return LoadSystemCall(L"user32.dll", name);
}

bool CallMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, unsigned style)
{
    MessageBoxCall show = (MessageBoxCall)LoadUserCall("MessageBoxW");
    if (show == 0)
        return false;
    show(owner, text, caption, style);
    return true;
}

HWND CallGetFocus()
{
    GetFocusCall focus = (GetFocusCall)LoadUserCall("GetFocus");
    return focus != 0 ? focus() : 0;
}

void CallFormat(wchar_t* buffer, const wchar_t* format, va_list values)
{
    FormatCall formatter = (FormatCall)LoadUserCall("wvsprintfW");
    buffer[0] = 0;
    if (formatter != 0)
        formatter(buffer, format, values);
}

bool IsStationVisible()
{
    GetStationCall station = (GetStationCall)LoadUserCall("GetProcessWindowStation");
    GetObjectInformationCall ask = (GetObjectInformationCall)LoadUserCall(
        "GetUserObjectInformationW");
    USEROBJECTFLAGS flags;
    DWORD needed = 0;
    if (station == 0 || ask == 0 || !ask(station(), UOI_FLAGS, &flags, sizeof flags, &needed))
        return true;
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}

// The events carry no message file of their own: Event Viewer shows the
// text after a note that the event's description cannot be found. Nothing
// is registered, so nothing is written to the registry.
void ReportToEventLog(const wchar_t* text, unsigned eventType)
{
    HANDLE source = RegisterEventSourceW(0, L"setup");
    if (source == 0)
        return;
    ReportEventW(source, (WORD)eventType, 0, 1, 0, 1, 0, &text, 0);
    DeregisterEventSource(source);
}

static const wchar_t QUIET_VARIABLE[] = L"SETUP_QUIET";

bool AreBoxesWanted()
{
    wchar_t value[2];
    DWORD length = GetEnvironmentVariableW(QUIET_VARIABLE, value, 2);
    return length == 0 || (length == 1 && value[0] == '0');
}

static const char* NameAudience(BoxAudience audience)
{
    switch (audience) {
    case BOX_SHOWN:
        return "box shown";
    case BOX_TURNED_OFF:
        return "box not shown, SETUP_QUIET is set";
    case BOX_CALL_MISSING:
        return "box not shown, the system's box could not be had";
    default:
        return "box not shown, nobody to answer it";
    }
}

// The event log gets the box's text and its note on lines of their own.
static const unsigned EVENT_TEXT_CAPACITY = FORMATTER_LIMIT + 128;

void NoteBox(const wchar_t* text, const wchar_t* note, BoxAudience audience, unsigned eventType)
{
    Log(NameAudience(audience), text);
    if (note != 0)
        Log("box note", note);
    if (audience == BOX_SHOWN)
        return;
    // Box texts hold at most FORMATTER_LIMIT units with their NUL: the text
    // always fits, and a note that does not fit is left out.
    wchar_t whole[EVENT_TEXT_CAPACITY] = L"";
    CopyText(whole, EVENT_TEXT_CAPACITY, text);
    if (note != 0 && AppendText(whole, EVENT_TEXT_CAPACITY, L"\r\n"))
        AppendText(whole, EVENT_TEXT_CAPACITY, note);
    ReportToEventLog(whole, eventType);
}
