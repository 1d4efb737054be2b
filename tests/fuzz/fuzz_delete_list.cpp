// Whole delete-list files of any length, fed in pieces: the walk keeps every
// byte it reads in some line (or skips a too-long line whole), detects the
// mark, and never touches a byte outside its buffers.
#include <stdlib.h>
#include <string.h>
#include <string>
#include "setup/list/delete_list_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the piece size; a piece is a buffer of exactly
    // that size, so the sanitizer sees overruns.
    unsigned pieceSize = 3 + data[0] % 64;
    ++data;
    --size;
    ListLine line;
    StartListLines(&line);
    std::string joined;
    Unit path[260];
    auto take = [&] {
        if (line.tooLong) {
            joined += "<skipped>\n";
            return;
        }
        if (line.length > DELETE_LIST_LINE_CAPACITY)
            abort();
        if (line.encoding == LIST_UTF16)
            CopyUtf16Line(&line, path, 260);
        joined.append((const char*)line.bytes, line.length);
        joined += '\n';
    };
    for (size_t at = 0; at < size; at += pieceSize) {
        unsigned count = (unsigned)(size - at < pieceSize ? size - at : pieceSize);
        unsigned char* piece = (unsigned char*)malloc(count);
        memcpy(piece, data + at, count);
        unsigned position = 0;
        while (GatherListLine(&line, piece, count, &position))
            take();
        if (position != count)
            abort();
        free(piece);
    }
    if (FinishListLines(&line))
        take();
    // For ANSI text without long lines, the lines put back together are
    // the file with every NUL read as a line feed, less one carriage return
    // right before each line's end.
    if (line.encoding == LIST_ANSI && joined.find("<skipped>") == std::string::npos) {
        std::string original((const char*)data, size);
        for (char& c : original)
            if (c == 0)
                c = '\n';
        // A last line of a lone carriage return and no line end is no line.
        size_t length = original.size();
        if (length != 0 && original.back() == '\r' && (length == 1 || original[length - 2] == '\n'))
            original.pop_back();
        else if (length != 0 && original.back() != '\n')
            original += '\n';
        for (size_t at = 0; (at = original.find("\r\n", at)) != std::string::npos; ++at)
            original.erase(at, 1);
        if (joined != original)
            abort();
    }
    return 0;
}
