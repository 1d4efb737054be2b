// Within the removal room: which of setup's folders the copy may take away,
// decided while setup still runs.
#pragma once
#include "../system/system.h"
#include "folder_paths.h"

// What the removal copy may take away besides setup's file. A root, a
// mount point, the temporary folders and the folders the system names for
// the account and the machine (Downloads, the Desktop, Program Files, ...)
// are never its to remove, however empty.
const unsigned PROTECTED_CAPACITY = 48;
struct FolderPlan {
    FolderVerdict folder;  // setup's folder, once it holds nothing
    FolderVerdict parent;  // the folder's parent, once it holds nothing
    // What they were when the plan was made: only that folder is removed.
    FileId folderId;
    FileId parentId;
    // The protected folders that exist, for the sweep of setup's folder.
    FileId protectedIds[PROTECTED_CAPACITY];
    unsigned protectedCount;
};
// Decided while setup still runs, so that nothing of it is left for the
// moment setup has ended.
void PlanFolderRemoval(const wchar_t* programPath, FolderPlan* plan);
