#include <windows.h>
#include <winternl.h>
#include "system.h"
#include "path_walk.h"

// A privileged setup must not be led by a link a plain user placed among
// the folders of a path it deletes, reads or writes. Looking the folders
// up by name once the file is open would leave a moment in which a folder
// is swapped back and forth; so the path is walked instead, each folder
// opened relative to the one before and judged on its own handle, and the
// file is opened relative to the last one. A folder held without delete
// sharing cannot be renamed or replaced while the next one is opened.

typedef LONG(NTAPI* CreateFileCall)(HANDLE*, ACCESS_MASK, OBJECT_ATTRIBUTES*, IO_STATUS_BLOCK*,
                                     LARGE_INTEGER*, ULONG, ULONG, ULONG, ULONG, void*, ULONG);
typedef LONG(NTAPI* QueryFolderCall)(HANDLE, HANDLE, void*, void*, IO_STATUS_BLOCK*, void*, ULONG,
                                      int, BOOLEAN, UNICODE_STRING*, BOOLEAN);
typedef ULONG(NTAPI* StatusToErrorCall)(LONG);

struct NtCalls {
    CreateFileCall create;
    QueryFolderCall query;
};

// Values of the native open that older headers lack.
static const ULONG NATIVE_OPEN = 1;
static const ULONG NATIVE_CREATE = 2;
static const ULONG NATIVE_OPEN_IF = 3;
static const ULONG OPEN_FOLDER = 0x1;          // FILE_DIRECTORY_FILE
static const ULONG OPEN_SYNCHRONOUS = 0x20;    // FILE_SYNCHRONOUS_IO_NONALERT
static const ULONG OPEN_COMPLETE_IF_OPLOCKED = 0x100;
static const ULONG OPEN_FILE_ONLY = 0x40;      // FILE_NON_DIRECTORY_FILE
static const ULONG OPEN_DELETE_ON_CLOSE = 0x1000;
static const ULONG OPEN_FOR_BACKUP = 0x4000;
static const ULONG OPEN_THE_ENTRY_ITSELF = 0x200000;  // FILE_OPEN_REPARSE_POINT
static const int BOTH_NAMES_ENTRY = 3;         // FileBothDirectoryInformation
static const LONG STATUS_MISSING_FOLDER = (LONG)0xC000003A;  // "path not found"
static const LONG STATUS_NAME_TAKEN = (LONG)0xC0000035;  // STATUS_OBJECT_NAME_COLLISION
// STATUS_REPARSE_POINT_ENCOUNTERED: the error a refused link on the way
// leaves; STATUS_REPARSE_POINT_NOT_RESOLVED, ERROR_CANT_RESOLVE_FILENAME
// on Windows and Wine alike, the one a link at the last name leaves.
static const LONG STATUS_LINK_ON_THE_WAY = (LONG)0xC000050B;
static const LONG STATUS_LINK_AT_THE_END = (LONG)0xC0000280;
// Rights on each folder of the walk: to pass it, to read what it is, and
// to list its entry for the next.
static const DWORD FOLDER_LOOK = FILE_TRAVERSE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES;
static const DWORD FOLDER_KEPT = FILE_SHARE_READ | FILE_SHARE_WRITE;

// One entry of a folder listing, with its short name; for a reparse point,
// EaSize holds its tag. A name longer than the record is no answer: the
// system says the buffer overflowed.
struct FolderEntry {
    ULONG nextEntryOffset;
    ULONG fileIndex;
    LARGE_INTEGER times[4];
    LARGE_INTEGER endOfFile;
    LARGE_INTEGER allocationSize;
    ULONG attributes;
    ULONG nameLength;
    ULONG eaSizeOrTag;
    CCHAR shortNameLength;
    WCHAR shortName[12];
    WCHAR name[MAX_PATH];
};

static LONG OpenRelative(const NtCalls* calls, HANDLE folder, UNICODE_STRING* name,
                         DWORD access, DWORD sharing, ULONG disposition, ULONG options,
                         HANDLE* opened)
{
    // No quality of service is asked for, as the plain open asks for one: a
    // name below a folder of a disk is never a named pipe's. Filled field
    // by field: the headers pad the record differently.
    OBJECT_ATTRIBUTES object;
    ZeroMemory(&object, sizeof object);
    object.Length = sizeof object;
    object.RootDirectory = folder;
    object.ObjectName = name;
    object.Attributes = OBJ_CASE_INSENSITIVE;
    IO_STATUS_BLOCK io;
    // Every file and folder of the walk may be one a plain user made and
    // holds an oplock on: the open answers at once (see JudgeOpenStatus).
    LONG status = calls->create(opened, access | SYNCHRONIZE, &object, &io, 0,
                                FILE_ATTRIBUTE_NORMAL, sharing, disposition,
                                options | OPEN_THE_ENTRY_ITSELF | OPEN_SYNCHRONOUS
                                    | OPEN_COMPLETE_IF_OPLOCKED,
                                0, 0);
    LONG judged = (LONG)JudgeOpenStatus((ULONG)status);
    if (judged != status)
        CloseHandle(*opened);
    return judged;
}

// Whether two names are the same, letter case aside, as the file system
// compares them.
static bool IsSameName(const WCHAR* one, unsigned oneLength, const WCHAR* other,
                       unsigned otherLength)
{
    return CompareStringOrdinal(one, (int)oneLength, other, (int)otherLength, TRUE) == CSTR_EQUAL;
}

// Whether a listed name is the one asked for; the length is in bytes.
static bool IsSameEntryName(const WCHAR* listed, unsigned length, const UNICODE_STRING* name)
{
    return IsSameName(listed, length / sizeof(WCHAR), name->Buffer, name->Length / sizeof(WCHAR));
}

// Whether a listed entry is the one asked for, by its name or its short
// name (a path may spell a folder in 8.3 form). Any other answer counts as
// none.
static bool IsEntryNamed(const FolderEntry* entry, const UNICODE_STRING* name)
{
    unsigned shortLength = (unsigned char)entry->shortNameLength;
    return (entry->nameLength <= sizeof entry->name
            && IsSameEntryName(entry->name, entry->nameLength, name))
        || (shortLength <= sizeof entry->shortName
            && IsSameEntryName(entry->shortName, shortLength, name));
}

// Reads a name's entry in the folder held. A handle takes the name it is
// first asked to list as its filter for good, and the folder held may be
// one the walk kept from an earlier path and asked already: the listing is
// made on a handle of its own, opened anew on that very folder (by an
// empty name relative to it).
static bool ReadEntry(const NtCalls* calls, HANDLE above, UNICODE_STRING* name, FolderEntry* entry)
{
    UNICODE_STRING itself = { 0, 0, name->Buffer };
    HANDLE listing;
    if (OpenRelative(calls, above, &itself, FILE_LIST_DIRECTORY, FOLDER_KEPT, NATIVE_OPEN,
                     OPEN_FOLDER | OPEN_FOR_BACKUP, &listing)
        < 0)
        return false;
    IO_STATUS_BLOCK io;
    bool found = calls->query(listing, 0, 0, 0, &io, entry, sizeof *entry, BOTH_NAMES_ENTRY, TRUE,
                              name, TRUE)
            >= 0
        && IsEntryNamed(entry, name);
    CloseHandle(listing);
    return found;
}

// Opens the next folder of the walk below the one held, and judges it by
// its handle and by its entry in the folder held.
static LONG OpenFolder(const NtCalls* calls, HANDLE above, UNICODE_STRING* name, HANDLE* folder,
                       bool* linked)
{
    LONG status = OpenRelative(calls, above, name, FOLDER_LOOK, FOLDER_KEPT, NATIVE_OPEN,
                               OPEN_FOLDER | OPEN_FOR_BACKUP, folder);
    if (status < 0)
        return status;
    FILE_ATTRIBUTE_TAG_INFO own;
    FolderEntry entry;
    WalkedFolder facts;
    facts.handleRead = GetFileInformationByHandleEx(*folder, FileAttributeTagInfo, &own,
                                                    sizeof own) != 0;
    facts.attributes = own.FileAttributes;
    facts.tag = own.ReparseTag;
    facts.entryFound = ReadEntry(calls, above, name, &entry);
    facts.entryAttributes = entry.attributes;
    facts.entryTag = entry.eaSizeOrTag;
    *linked = IsLinkOnTheWay(&facts);
    return status;
}

// The name the system gives an open file or folder, from its volume's root.
struct HandleName {
    DWORD length;  // in bytes
    WCHAR name[PATH_CAPACITY];
};

static bool ReadHandleName(HANDLE handle, HandleName* name)
{
    return GetFileInformationByHandleEx(handle, FileNameInfo, name, sizeof *name) != 0;
}

// Under Wine a Unix symbolic link opens as the file it leads to, even where
// the open asks for the link itself, and shows neither on the handle nor in
// its folder's listing: only the name the system gives the handle is that
// of the file it leads to (a dangling link is even made as that file). So
// what the walk opens at a path's last name must be named, by its own
// handle, as the folder held is by that folder's handle, followed by the
// name asked for, or by the long name of the entry a short name asks for.
// On Windows the open takes the link itself, which is so named. Most
// often the handle is named as the path was asked for from its root's
// backslash on (asked), and one question settles it.
static bool IsNamedAsAsked(const NtCalls* calls, HANDLE above, HANDLE opened,
                           UNICODE_STRING* name, const WCHAR* asked, unsigned askedLength)
{
    HandleName folder;
    HandleName file;
    if (!ReadHandleName(opened, &file))
        return false;
    if (IsSameName(file.name, file.length / sizeof(WCHAR), asked, askedLength))
        return true;
    if (!ReadHandleName(above, &folder))
        return false;
    // The root is named "\", any folder below it without a backslash at
    // its end.
    unsigned at = folder.length / sizeof(WCHAR);
    if (at != 0 && folder.name[at - 1] == '\\')
        --at;
    unsigned length = file.length / sizeof(WCHAR);
    if (length <= at || file.name[at] != '\\' || !IsSameName(file.name, at, folder.name, at))
        return false;
    const WCHAR* last = file.name + at + 1;
    unsigned lastLength = length - at - 1;
    FolderEntry entry;
    return IsSameName(last, lastLength, name->Buffer, name->Length / sizeof(WCHAR))
        || (ReadEntry(calls, above, name, &entry)
            && IsSameName(last, lastLength, entry.name, entry.nameLength / sizeof(WCHAR)));
}

// The folders of the last path walked, kept open from one path to the next
// while a caller works through many (see KeepWalkedFolders): a list's lines
// come grouped by folder, and each folder is then opened and judged once.
// Held without delete sharing, no folder of the chain can be renamed or
// replaced meanwhile, so its judgement stays true while it is held.
struct WalkedChain {
    bool kept;
    wchar_t path[PATH_CAPACITY];
    unsigned ends[FOLDER_ENDS_CAPACITY];
    HANDLE folders[FOLDER_ENDS_CAPACITY];  // the root's, then each folder's
    unsigned count;
};
static WalkedChain chain;

// Lets go of the chain's folders from the given one on.
static void CutChain(unsigned from)
{
    for (; chain.count > from; --chain.count)
        CloseHandle(chain.folders[chain.count - 1]);
}

void KeepWalkedFolders(bool keep)
{
    CutChain(0);
    chain.kept = keep;
}

static ULONG TranslateCreation(DWORD creation)
{
    if (creation == CREATE_NEW)
        return NATIVE_CREATE;
    return creation == OPEN_ALWAYS ? NATIVE_OPEN_IF : NATIVE_OPEN;
}

static ULONG TranslateFlags(DWORD flags)
{
    ULONG options = (flags & FILE_FLAG_BACKUP_SEMANTICS) != 0 ? OPEN_FOR_BACKUP : OPEN_FILE_ONLY;
    if ((flags & FILE_FLAG_DELETE_ON_CLOSE) != 0)
        options |= OPEN_DELETE_ON_CLOSE;
    return options;
}

// The walk itself. The root is opened by its own name ("C:\",
// "\\server\share\"): drive letters and shares are made by the system and
// by administrators, and a plain user's own drive letters live in the
// device map of that user's logon session, which an elevated or SYSTEM
// setup does not see. Letter case, short names and other drive letters for
// a folder open the same folders, and pass.
static HANDLE WalkPath(const wchar_t* path, DWORD access, DWORD sharing, DWORD creation,
                       DWORD flags, bool* linked)
{
    // ntdll.dll has had these three since the first Windows NT.
    NtCalls calls;
    calls.create = (CreateFileCall)FindLoadedCall(L"ntdll.dll", "NtCreateFile");
    calls.query = (QueryFolderCall)FindLoadedCall(L"ntdll.dll", "NtQueryDirectoryFile");
    StatusToErrorCall toError = (StatusToErrorCall)FindLoadedCall(L"ntdll.dll",
                                                                  "RtlNtStatusToDosError");
    wchar_t full[PATH_CAPACITY];
    unsigned ends[FOLDER_ENDS_CAPACITY];
    DWORD length = GetFullPathNameW(path, PATH_CAPACITY, full, 0);
    int count = length != 0 && length < PATH_CAPACITY
        ? FindFolderEnds(full, ends, FOLDER_ENDS_CAPACITY)
        : -1;
    // A path whose folders cannot be told counts as one through a link.
    *linked = count < 0;
    if (*linked) {
        SetLastError(ERROR_BAD_PATHNAME);
        return INVALID_HANDLE_VALUE;
    }
    // The folders held from the path before, as far as both share them.
    unsigned shared = chain.kept ? CountSharedFolders(chain.path, chain.ends, chain.count, full,
                                                      ends, (unsigned)count)
                                 : 0;
    CutChain(shared);
    HANDLE folder;
    if (shared != 0) {
        folder = chain.folders[shared - 1];
    } else {
        // A volume's root is no link: a missing drive reads as "path not
        // found".
        wchar_t kept = full[ends[0] + 1];
        full[ends[0] + 1] = 0;
        folder = CreateFileW(full, FOLDER_LOOK, FOLDER_KEPT, 0, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, 0);
        full[ends[0] + 1] = kept;
        if (folder == INVALID_HANDLE_VALUE)
            return folder;
        if (chain.kept)
            chain.folders[chain.count++] = folder;
    }
    if (chain.kept) {
        CopyText(chain.path, PATH_CAPACITY, full);
        for (int i = 0; i < count; ++i)
            chain.ends[i] = ends[i];
    }
    LONG status = 0;
    // Each name starts behind the backslash before it; the last one is the
    // file's, named without the backslash a folder may be given with.
    unsigned first = shared != 0 ? shared : 1;
    unsigned start = ends[first - 1] + 1;
    int i = (int)first;
    for (; status >= 0 && !*linked && i <= count; ++i) {
        unsigned end = i < count ? ends[i] : length - (full[length - 1] == '\\');
        if (end < start)
            end = start;  // the root itself
        UNICODE_STRING name = { (USHORT)(2 * (end - start)), (USHORT)(2 * (end - start)),
                                full + start };
        HANDLE next = INVALID_HANDLE_VALUE;
        status = i < count ? OpenFolder(&calls, folder, &name, &next, linked)
                           : OpenRelative(&calls, folder, &name, access, sharing,
                                          TranslateCreation(creation), TranslateFlags(flags),
                                          &next);
        if (i == count && status >= 0)
            *linked = !IsNamedAsAsked(&calls, folder, next, &name, full + ends[0], end - ends[0]);
        // A folder on the way that is missing or a file reads as a plain
        // open of the whole path would: "path not found".
        if (i < count && status < 0) {
            WalkFailure failure = ClassifyFolderOpenFailure((ULONG)status);
            *linked = failure == WALK_FAILURE_LINK;
            if (failure == WALK_FAILURE_NO_FOLDER)
                status = STATUS_MISSING_FOLDER;
        }
        // A kept chain holds each folder judged good; the file's handle,
        // and a folder that is a link, never join it.
        if (!chain.kept)
            CloseHandle(folder);
        if (chain.kept && i < count && status >= 0 && !*linked)
            chain.folders[chain.count++] = next;
        folder = next;
        start = end + 1;
    }
    if (status >= 0 && !*linked)
        return folder;
    if (status >= 0) {
        CloseHandle(folder);  // the link itself
        status = i > count ? STATUS_LINK_AT_THE_END : STATUS_LINK_ON_THE_WAY;
    }
    // The error of a plain open, with the status behind it kept where
    // RtlGetLastNtStatus finds it; a plain open that makes a file new says
    // "file exists" where the system says "name collision".
    DWORD error = toError(status);
    SetLastError(status == STATUS_NAME_TAKEN ? ERROR_FILE_EXISTS : error);
    return INVALID_HANDLE_VALUE;
}

HANDLE OpenPath(const wchar_t* path, DWORD access, DWORD sharing, DWORD creation, DWORD flags,
                bool* linked)
{
    *linked = false;
    if (ReadAccountKind() != ACCOUNT_PLAIN)
        return WalkPath(path, access, sharing, creation, flags, linked);
    return CreateFileW(path, access, sharing, 0, creation,
                       flags | FILE_FLAG_OPEN_REPARSE_POINT | OUTSIDE_PATH, 0);
}
