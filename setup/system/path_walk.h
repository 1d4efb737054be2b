// The decisions of the folder-by-folder walk a privileged setup opens its
// paths with: where a full path's volume root is and which folders lie
// below it, which entries are links, and what a refused open means. Makes
// no system call, so it builds for the host as well.
#pragma once
#include "../../common/text.h"

const unsigned FOLDER_ENDS_CAPACITY = 64;

// Writes the position of the backslash that ends the root, then of each
// backslash that ends a folder between the root and the last part: for
// "C:\a\b\c.txt" the ones behind "C:", "a" and "b". Roots: "C:\",
// "\\server\share\", "\\?\C:\", "\\?\UNC\server\share\". Returns how many,
// or -1 for a path of another form, or with more folders than fit.
int FindFolderEnds(const Unit* path, unsigned* ends, unsigned capacity);

// A reparse point whose tag is a name surrogate (a junction, a mount
// point, a symbolic link) leads somewhere else; other tags (cloud
// placeholders, deduplicated files, projected folders, container layers)
// keep the entry where it stands. A reparse point without a valid tag (0)
// cannot be told, and counts as a link.
bool IsLinkEntry(unsigned long attributes, unsigned long tag);

// What the walk read of a folder it opened: from the handle, and from the
// folder's entry in the folder held above it.
struct WalkedFolder {
    bool handleRead;
    unsigned long attributes;
    unsigned long tag;
    bool entryFound;
    unsigned long entryAttributes;
    unsigned long entryTag;
};

// True when the walk must not go through the folder: its handle or its
// entry says link, or either cannot be read. Both are read, because a
// system may show a link only in the entry (a Unix symbolic link under
// Wine opens as a plain folder).
bool IsLinkOnTheWay(const WalkedFolder* folder);

enum WalkFailure {
    WALK_FAILURE_LINK,       // the system stopped at a link
    WALK_FAILURE_NO_FOLDER,  // a folder on the way is missing or is a file
    WALK_FAILURE_OTHER,      // the status says why, as it does for any open
};
// What a refused open of a folder on the way means. A plain open of the
// whole path says "path not found" for a missing folder, where a relative
// open says "name not found": the walk answers as the plain open would.
WalkFailure ClassifyFolderOpenFailure(unsigned long status);

// An open that asks to complete at once (FILE_COMPLETE_IF_OPLOCKED) where
// another program holds an opportunistic lock on the file answers
// STATUS_OPLOCK_BREAK_IN_PROGRESS, a success, while the holder is told to
// let go. Any user may take such a lock on a file he made, and a plain open
// waits for him without a time limit. setup takes the answer as "held by
// another program" (STATUS_SHARING_VIOLATION): the file is judged as one in
// use, retried within its bound or passed over, never waited for. Every
// other status stands.
const unsigned long STATUS_OPLOCK_BREAKING = 0x00000108;
const unsigned long STATUS_HELD_BY_ANOTHER = 0xC0000043;
unsigned long JudgeOpenStatus(unsigned long status);

// How many of a path's folders, its root first, a chain of folders held
// open from an earlier path (held, its folder ends heldEnds, heldCount of
// them) leads through too: each spelled the same, letter for letter, up to
// its end. Another letter case may be another folder on a volume that
// tells case apart, and is opened anew.
unsigned CountSharedFolders(const Unit* held, const unsigned* heldEnds, unsigned heldCount,
                            const Unit* path, const unsigned* ends, unsigned count);
