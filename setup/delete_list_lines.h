// The delete list the engine may leave in the temporary folder: one path a
// line, in the ANSI code page, lines ending at a line feed or a NUL byte.
#pragma once

const char DELETE_LIST_NAME[] = "quarn_install_delete_list.txt";
// Up to 4095 bytes of the list are read, and a NUL goes behind them.
const unsigned DELETE_LIST_CAPACITY = 4096;

// The temporary folder (with its trailing backslash) and the list's name;
// false when that does not fit a path buffer.
bool ComposeDeleteListPath(char* path, unsigned capacity, const char* tempFolder);

// The next line of content[0..count), cut in place by a NUL over its line
// feed or NUL; 0 once the walk is past the bytes read. content[count] must
// be writable. Nothing is trimmed: a carriage return stays part of the path.
char* TakeDeleteListLine(char* content, unsigned count, unsigned* position);
