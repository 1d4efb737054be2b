#include <windows.h>
#include <stdarg.h>
#include "message.h"
#include "program.h"
#include "text.h"

void ShowMessageF(unsigned style, const wchar_t* format, ...)
{
    // wvsprintfW cannot be told a buffer size; it stops at its own limit of
    // 1024 units. Format into room of that size, then cut to what a box of
    // ours shows, so command-line text can never overrun.
    wchar_t formatted[FORMATTER_LIMIT];
    va_list values;
    va_start(values, format);
    wvsprintfW(formatted, format, values);
    va_end(values);
    CutText(formatted, MESSAGE_TEXT_CAPACITY - 1);
    MessageBoxW(GetFocus(), formatted, PROGRAM_CAPTION, style);
}
