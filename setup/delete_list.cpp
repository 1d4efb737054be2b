#include <windows.h>
#include "setup.h"
#include "command_lines.h"
#include "delete_list_lines.h"

// Results of DeleteFileA are not examined in this file: a listed file that is
// missing or in use simply stays, and the walk goes on.

static void DeleteListedFiles(char* content, unsigned count)
{
    unsigned position = 0;
    char* line;
    while ((line = TakeDeleteListLine(content, count, &position)) != 0)
        DeleteFileA(line);
}

void ProcessDeleteList()
{
    char tempFolder[PATH_CAPACITY];
    char listPath[PATH_CAPACITY];
    if (!FetchTempFolder(tempFolder)
        || !ComposeDeleteListPath(listPath, sizeof listPath, tempFolder))
        return;
    HANDLE list = CreateFileA(listPath, GENERIC_READ, FILE_SHARE_READ, 0, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, 0);
    if (list == INVALID_HANDLE_VALUE) {
        // A list we may not read may still be deletable; it must not be
        // found again by a later run of another package.
        DeleteFileA(listPath);
        return;
    }
    char content[DELETE_LIST_CAPACITY];
    DWORD count = 0;
    if (!ReadFile(list, content, DELETE_LIST_CAPACITY - 1, &count, 0)) {
        CloseHandle(list);
        return;
    }
    content[count] = 0;
    DeleteListedFiles(content, count);
    CloseHandle(list);
    DeleteFileA(listPath);
}
