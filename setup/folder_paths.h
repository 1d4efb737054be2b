// Cutting setup's path down to its folder and the folder's parent.
#pragma once
#include "../common/text.h"

// True for a drive root ("C:\") or a share root ("\\server\share\"), given
// with its trailing backslash. Roots are never removed.
bool IsRootFolder(const char* folder, LeadByteTest isLeadByte);

// Cuts "C:\Apps\Tool\setup.exe" to "C:\Apps\Tool\" and returns the kept
// backslash, or 0 when the path holds none. The byte behind the backslash
// becomes NUL, so a later NUL over the backslash leaves the folder followed
// by two NULs: the form the shell's delete operation wants.
char* CutToFolder(char* path, LeadByteTest isLeadByte);
