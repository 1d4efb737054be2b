// Line-safe text for the test protocol: bytes below 0x20, above 0x7E and the
// backslash are written as \xNN, so a line holds exactly one record.
#pragma once
#include <stdio.h>
#include <string.h>

static inline void WriteEscaped(FILE* out, const char* text)
{
    for (const unsigned char* p = (const unsigned char*)text; *p; ++p) {
        if (*p < 0x20 || *p > 0x7e || *p == '\\')
            fprintf(out, "\\x%02x", *p);
        else
            fputc(*p, out);
    }
}

// Decodes \xNN in place.
static inline void Unescape(char* text)
{
    char* to = text;
    for (const char* from = text; *from; ++to) {
        if (from[0] == '\\' && from[1] == 'x' && from[2] && from[3]) {
            char hex[3] = { from[2], from[3], 0 };
            *to = (char)strtoul(hex, 0, 16);
            from += 4;
        } else {
            *to = *from++;
        }
    }
    *to = 0;
}
