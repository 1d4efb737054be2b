#include <windows.h>
#include "list_trust.h"

ListVerdict JudgeOpenList(HANDLE list, const StaleLists* stale, BY_HANDLE_FILE_INFORMATION* file,
                          FileId* id)
{
    if (!GetFileInformationByHandle(list, file) || !ReadFileId(list, id))
        return LIST_UNREADABLE;
    FileWriters writers;
    ReadFileWriters(list, &writers);
    ListFacts facts;
    facts.links = file->nNumberOfLinks;
    facts.reparsePoint = (file->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    facts.stale = stale != 0 && IsOneOf(id, stale->ids, stale->count);
    facts.keepsAccessLists = writers.keepsAccessLists;
    facts.privileged = writers.privileged;
    facts.accessListRead = writers.accessListRead;
    facts.owner = writers.fileOwner;
    facts.acl = writers.acl;
    return JudgeList(&facts, &writers.trusted);
}
