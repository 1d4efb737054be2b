// The floor of the list-pass bench: deletes every path of a UTF-8 list,
// one line a path, with a plain DeleteFileW each, and nothing else.
//   delete_loop.exe <list>
#include <windows.h>
#include <stdio.h>
#include <string.h>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2)
        return 2;
    FILE* list = _wfopen(argv[1], L"rb");
    if (!list)
        return 3;
    static char line[4096];
    static wchar_t path[4096];
    int deleted = 0;
    while (fgets(line, sizeof line, list)) {
        size_t length = strcspn(line, "\r\n");
        line[length] = 0;
        if (length == 0 || !MultiByteToWideChar(CP_UTF8, 0, line, -1, path, 4096))
            continue;
        deleted += DeleteFileW(path) ? 1 : 0;
    }
    fclose(list);
    return deleted > 0 ? 0 : 1;
}
