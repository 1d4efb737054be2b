#include <windows.h>
#include <stdarg.h>
#include "message.h"
#include "program.h"
#include "text.h"

bool IsAnsiLeadByte(unsigned char byte)
{
    return IsDBCSLeadByte(byte) != 0;
}

void ShowMessageF(unsigned style, const char* format, ...)
{
    // wvsprintfA cannot be told a buffer size; it stops at its own limit of
    // 1024 characters. Format into room of that size, then cut to what a
    // box of ours shows, so command-line text can never overrun.
    char formatted[FORMATTER_LIMIT];
    va_list values;
    va_start(values, format);
    wvsprintfA(formatted, format, values);
    va_end(values);
    CutText(formatted, MESSAGE_TEXT_CAPACITY - 1, IsAnsiLeadByte);
    MessageBoxA(GetFocus(), formatted, PROGRAM_CAPTION, style);
}
