// A stand-in installer engine, placed as run.exe in test packages. Driven by
// its environment:
//   ENGINE_RECORD     file to append "cmdline=" and "cwd=" lines to
//   ENGINE_RECORD_MODULE  when set, also a "module=" line: the program's own path
//   ENGINE_LIST_FROM  file copied into the temporary folder as the delete list
//   ENGINE_EXIT       exit code (decimal, or hex with 0x)
//   ENGINE_CRASH      when set, ends by an access violation
//   ENGINE_HOLD       file to keep open without delete sharing for
//                     ENGINE_HOLD_MS milliseconds; "<file>.held" says when
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include "escape.h"

static const char* Setting(const char* name, char* buffer, DWORD size)
{
    DWORD length = GetEnvironmentVariableA(name, buffer, size);
    return length && length < size ? buffer : 0;
}

static LONG WINAPI EndWithoutDialog(EXCEPTION_POINTERS*)
{
    return EXCEPTION_EXECUTE_HANDLER;
}

int main()
{
    char value[1024];
    if (const char* record = Setting("ENGINE_RECORD", value, sizeof value)) {
        FILE* out = fopen(record, "ab");
        if (out) {
            fprintf(out, "cmdline=");
            WriteEscaped(out, GetCommandLineA());
            char cwd[1024];
            GetCurrentDirectoryA(sizeof cwd, cwd);
            fprintf(out, "\ncwd=");
            WriteEscaped(out, cwd);
            fprintf(out, "\n");
            char module[1024];
            if (Setting("ENGINE_RECORD_MODULE", module, sizeof module)) {
                GetModuleFileNameA(0, module, sizeof module);
                fprintf(out, "module=");
                WriteEscaped(out, module);
                fprintf(out, "\n");
            }
            fclose(out);
        }
    }
    if (const char* from = Setting("ENGINE_LIST_FROM", value, sizeof value)) {
        char list[MAX_PATH + 64];
        GetTempPathA(MAX_PATH, list);
        strcat(list, "quarn_install_delete_list.txt");
        CopyFileA(from, list, FALSE);
    }
    if (const char* held = Setting("ENGINE_HOLD", value, sizeof value)) {
        HANDLE file = CreateFileA(held, GENERIC_READ, FILE_SHARE_READ, 0, OPEN_EXISTING, 0, 0);
        char marker[1100];
        snprintf(marker, sizeof marker, "%s.held", held);
        CloseHandle(CreateFileA(marker, GENERIC_WRITE, 0, 0, CREATE_ALWAYS, 0, 0));
        char milliseconds[32];
        Sleep(Setting("ENGINE_HOLD_MS", milliseconds, sizeof milliseconds) ? atoi(milliseconds) : 5000);
        CloseHandle(file);
        return 0;
    }
    if (Setting("ENGINE_CRASH", value, sizeof value)) {
        // A real access violation, ended without the system's crash dialog:
        // the test wants only setup's own boxes.
        SetUnhandledExceptionFilter(EndWithoutDialog);
        *(volatile int*)0 = 1;
    }
    if (const char* code = Setting("ENGINE_EXIT", value, sizeof value))
        return (int)strtoul(code, 0, 0);
    return 0;
}
