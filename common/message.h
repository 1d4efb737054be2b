#pragma once

// The formatter writes at most this much, its NUL included.
const unsigned FORMATTER_LIMIT = 1024;
// A box shows at most 255 characters and the NUL.
const unsigned MESSAGE_TEXT_CAPACITY = 256;

// Formats with the system's wsprintf language and shows the result in a box
// under the program's caption; style is MessageBoxA's buttons and icon.
void ShowMessageF(unsigned style, const char* format, ...);

// The active ANSI code page's answer for a lead byte.
bool IsAnsiLeadByte(unsigned char byte);
