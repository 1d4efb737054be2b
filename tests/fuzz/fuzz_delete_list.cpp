// Whole delete-list files, longer ones too: the walk reads the first 4095
// bytes, cuts them into lines and never touches a byte behind the buffer.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include "setup/delete_list_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A buffer of exactly the programs' size, so the sanitizer sees overruns.
    char* content = (char*)malloc(DELETE_LIST_CAPACITY);
    unsigned count = size < DELETE_LIST_CAPACITY - 1 ? (unsigned)size : DELETE_LIST_CAPACITY - 1;
    memcpy(content, data, count);
    content[count] = 0;
    std::string joined;
    unsigned position = 0;
    unsigned lines = 0;
    while (char* line = TakeDeleteListLine(content, count, &position)) {
        if (++lines > count + 1)
            abort();
        joined += line;
        joined += '\n';
    }
    // Every byte read is in a line, every line feed and NUL ended one.
    std::string original((const char*)data, count);
    for (char& c : original)
        if (c == 0)
            c = '\n';
    if (count > 0 && original.back() != '\n')
        original += '\n';
    if (joined != original)
        abort();
    free(content);
    return 0;
}
