#include "delete_list_lines.h"
#include "../common/text.h"

bool ComposeDeleteListPath(char* path, unsigned capacity, const char* tempFolder)
{
    return CopyText(path, capacity, tempFolder)
        && AppendText(path, capacity, DELETE_LIST_NAME);
}

char* TakeDeleteListLine(char* content, unsigned count, unsigned* position)
{
    unsigned start = *position;
    if (start >= count)
        return 0;
    unsigned end = start;
    while (end < count && content[end] != '\n' && content[end] != 0)
        ++end;
    content[end] = 0;
    *position = end + 1;
    return content + start;
}
