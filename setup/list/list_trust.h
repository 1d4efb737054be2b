// Within the list room: whether a file open on a handle may be honoured.
// The list and the lock are judged alike.
#pragma once
#include "list.h"
#include "list_rules.h"

// Whether the list open on this handle may be honoured, and if not, why:
// it must have one name and be no link, not be a stale list (stale may be
// 0), and be such that nobody outside the accounts setup trusts could have
// written it. What the handle told of the file and its identity are handed
// back; LIST_UNREADABLE when the handle would not tell them.
ListVerdict JudgeOpenList(HANDLE list, const StaleLists* stale, BY_HANDLE_FILE_INFORMATION* file,
                          FileId* id);
