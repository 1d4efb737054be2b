#include <windows.h>
#include "../setup.h"
#include "../command_lines.h"
#include "../commands.h"
#include "log_lines.h"

// UTF-8 takes at most three bytes for each UTF-16 unit.
static const unsigned LOG_BYTES_CAPACITY = 3 * LOG_LINE_CAPACITY;

// Nothing is kept open between events, and a log that cannot be opened or
// written changes nothing else: its results are not examined.
void Log(const wchar_t* event, const wchar_t* detail)
{
    // An empty or too long name, or one that cannot be opened, turns nothing on.
    wchar_t path[PATH_CAPACITY];
    DWORD length = GetEnvironmentVariableW(L"SETUP_LOG", path, PATH_CAPACITY);
    if (length == 0 || length >= PATH_CAPACITY)
        return;
    SYSTEMTIME now;
    GetLocalTime(&now);
    LogTime time = { now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond,
                     now.wMilliseconds };
    wchar_t line[LOG_LINE_CAPACITY];
    ComposeLogLine(line, LOG_LINE_CAPACITY, &time, GetCurrentProcessId(), event, detail);
    char bytes[LOG_BYTES_CAPACITY];
    int count = WideCharToMultiByte(CP_UTF8, 0, line, -1, bytes, LOG_BYTES_CAPACITY, 0, 0);
    // Append-only access writes each line whole at the end, even while
    // setup's copy writes to the same file.
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, 0,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written;
    if (count > 1)
        WriteFile(file, bytes, (DWORD)count - 1, &written, 0);
    CloseHandle(file);
}

void LogNumber(const wchar_t* event, int number)
{
    wchar_t text[16] = L"";
    AppendDecimal(text, 16, number);
    Log(event, text);
}

void LogError(const wchar_t* event, DWORD error)
{
    wchar_t text[32];
    ComposeSystemFailureText(text, 32, error);
    Log(event, text);
}
