// Cutting setup's path down to its folder and the folder's parent, and
// telling which folders may be removed.
#pragma once
#include "../../common/text.h"

// True for a root in any form the system hands over, given with its
// trailing backslash: "C:\", "\\server\share\", "\\?\C:\",
// "\\?\UNC\server\share\" (UNC in any letter case),
// "\\?\GLOBALROOT\Device\Volume\". Roots are never removed.
bool IsRootFolder(const Unit* folder);

// The form in which folders are compared with those the system names:
// "\\?\C:\x" as "C:\x", "\\?\UNC\server\x" (in any letter case) as
// "\\server\x", and without a backslash at the end. False for a form that
// cannot be compared so ("\\.\", "\\?\GLOBALROOT\" and any other "\\?\"
// form), which is then taken as protected, or one that does not fit.
bool MakeComparableFolder(const Unit* folder, Unit* comparable, unsigned capacity);

// True for a root, and for a folder where a volume is mounted: the system
// then names the folder itself as the path of its volume. Both are given
// with their trailing backslash; letters A-Z compare without their case.
bool IsVolumeRoot(const Unit* folder, const Unit* volumePath);

// Cuts "C:\Apps\Tool\setup.exe" to "C:\Apps\Tool\" and returns the kept
// backslash, or 0 when the path holds none.
Unit* CutToFolder(Unit* path);

// "." and "..": the entries a folder search lists besides the real ones.
// A folder holds nothing when every entry it lists is one of these; counted
// by name, because a drive root, a volume mount point or a junction to a
// volume root lists no dot entries at all.
bool IsDotEntry(const Unit* name);

// What is known of a folder the copy might remove: setup's folder or its
// parent.
struct FolderFacts {
    bool identified;            // opened, and its identity read
    bool volumeFolder;          // a root or a mount point, or not known to be neither
    bool protectedMatch;        // a protected folder, by identity or by its text
    bool parentIsWindows;       // a direct child of the Windows folder: a deployment
                                // cache, Installer, Temp and the like
    bool parentIsProfiles;      // a profile folder, any account's
    bool grandparentIsProfiles; // directly inside a profile folder: Downloads,
                                // Desktop, AppData, whoever's they are
};

// Whether the copy may remove the folder once it holds nothing, and if not,
// why. Nothing is removed while any protected folder could not be brought
// to comparable form (protectedKnown false): it might be this one.
enum FolderVerdict {
    FOLDER_REMOVABLE,
    FOLDER_UNIDENTIFIED,  // its volume gives no serial, or it has no ID
    FOLDER_PROTECTED,     // a root, a mount point or one of the system's
};
FolderVerdict JudgeFolder(const FolderFacts* facts, bool protectedKnown);
