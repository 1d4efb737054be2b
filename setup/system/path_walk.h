// The folders a full path passes through below its root, for the check
// that none of them is a link. Makes no system call, so it builds for the
// host as well.
#pragma once
#include "../../common/text.h"

const unsigned FOLDER_ENDS_CAPACITY = 64;

// Writes the position of each backslash that ends a folder between the
// root and the last part: for "C:\a\b\c.txt" the ones behind "a" and "b".
// Roots: "C:\", "\\server\share\", "\\?\C:\", "\\?\UNC\server\share\".
// Returns how many, or -1 for a path of another form, or with more
// folders than fit.
int FindFolderEnds(const Unit* path, unsigned* ends, unsigned capacity);
