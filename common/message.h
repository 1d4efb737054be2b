#pragma once

// The formatter writes at most this much, its NUL included.
const unsigned FORMATTER_LIMIT = 1024;
// A box shows at most 255 UTF-16 units and the NUL.
const unsigned MESSAGE_TEXT_CAPACITY = 256;

// Formats with the system's wsprintf language and shows the result in a box
// under the program's caption; style is MessageBoxW's buttons and icon.
void ShowMessageF(unsigned style, const wchar_t* format, ...);
