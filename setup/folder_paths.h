// Cutting setup's path down to its folder and the folder's parent, and
// telling which folders may be removed.
#pragma once
#include "../common/text.h"

// True for a root in any form the system hands over, given with its
// trailing backslash: "C:\", "\\server\share\", "\\?\C:\",
// "\\?\UNC\server\share\". Roots are never removed.
bool IsRootFolder(const Unit* folder);

// Cuts "C:\Apps\Tool\setup.exe" to "C:\Apps\Tool\" and returns the kept
// backslash, or 0 when the path holds none.
Unit* CutToFolder(Unit* path);

// "." and "..": the entries a folder search lists besides the real ones.
// A folder holds nothing when every entry it lists is one of these; counted
// by name, because a drive root, a volume mount point or a junction to a
// volume root lists no dot entries at all.
bool IsDotEntry(const Unit* name);
