#include <windows.h>
#include "system.h"
#include "path_walk.h"

// A virus scanner or an indexer often opens a program file for a moment
// right after the program ends; deletes are retried in steps of this size.
static const DWORD RETRY_STEP = 50;
// How long a file that took its delete mark, kept its name and refused to
// have its attributes changed may still be a program that is ending.
static const DWORD KEPT_SETTLE_TIME = 300;

// Everything a delete needs, on one handle: the path is looked up once, so
// a link placed in a parent folder meanwhile cannot lead a later step to
// another file. A link itself is opened, never what it points to.
static const DWORD THE_ENTRY_ITSELF = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS
    | OUTSIDE_PATH;


bool IsSameFolderPath(const wchar_t* one, const wchar_t* other)
{
    FileId first;
    FileId second;
    return IdentifyPath(one, &first) && IdentifyPath(other, &second)
        && IsSameFileId(&first, &second);
}

typedef LONG(NTAPI* QueryFileCall)(HANDLE, void*, void*, ULONG, int);
static const int FILE_NUMBER_CLASS = 6;  // FileInternalInformation

// The file's number on its volume (FileInternalInformation); 0 when it
// cannot be read. One cheap question, where the volume's serial may not be.
static unsigned long long ReadFileNumber(HANDLE file)
{
    QueryFileCall query = (QueryFileCall)FindLoadedCall(L"ntdll.dll", "NtQueryInformationFile");
    ULONG_PTR io[2];
    unsigned long long number = 0;
    if (query == 0 || query(file, io, &number, sizeof number, FILE_NUMBER_CLASS) < 0)
        return 0;
    return number;
}

// What a delete needs of a file.
struct DeleteFacts {
    DWORD attributes;
    DWORD links;
    bool folder;
    unsigned long long number;  // 0: not known
};

// Each in its own question: Wine answers these three at once faster than
// it answers the one question that asks for all of them (it looks up the
// file's name for that one).
static bool ReadDeleteFacts(HANDLE file, DeleteFacts* facts)
{
    FILE_BASIC_INFO basic;
    FILE_STANDARD_INFO standard;
    if (!GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)
        || !GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard))
        return false;
    facts->attributes = basic.FileAttributes;
    facts->links = standard.NumberOfLinks;
    facts->folder = standard.Directory || (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    facts->number = ReadFileNumber(file);
    return true;
}

bool ReadFileId(HANDLE file, FileId* id)
{
    FILE_ID_INFO full;
    if (GetFileInformationByHandleEx(file, FileIdInfo, &full, sizeof full)) {
        id->volume = full.VolumeSerialNumber;
        for (unsigned i = 0; i < 16; ++i)
            id->index[i] = full.FileId.Identifier[i];
    } else {
        BY_HANDLE_FILE_INFORMATION info;
        if (!GetFileInformationByHandle(file, &info))
            return false;
        MakeShortFileId(id, info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow);
    }
    id->number = ReadFileNumber(file);
    return true;
}

bool IdentifyPath(const wchar_t* path, FileId* id)
{
    HANDLE opened = CreateFileW(path, FILE_READ_ATTRIBUTES, ANY_SHARING, 0, OPEN_EXISTING,
                                THE_ENTRY_ITSELF, 0);
    if (opened == INVALID_HANDLE_VALUE)
        return false;
    bool known = ReadFileId(opened, id);
    CloseHandle(opened);
    return known;
}

// Attributes of 0 would mean "leave them as they are"; a folder's own mark
// is no attribute one may set.
static void SetAttributes(HANDLE file, DWORD attributes)
{
    FILE_BASIC_INFO basic;
    ZeroMemory(&basic, sizeof basic);
    attributes &= ~FILE_ATTRIBUTE_DIRECTORY;
    basic.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
}

// FileDispositionInfoEx and its flags, which older headers lack: delete,
// let the name go as soon as this handle closes even while others hold the
// file, and delete a read-only file without touching its mark.
static const int DISPOSITION_EX = 21;
static const ULONG DISPOSE_WITH_NAME_AT_ONCE = 0x1 | 0x2 | 0x10;

typedef ULONG (WINAPI* LastStatusCall)();

// The system's error of the call that just failed, and the status
// underneath it, read before any other call can change them.
static void ReadRefusal(Refusal* refusal)
{
    refusal->error = GetLastError();
    LastStatusCall lastStatus = (LastStatusCall)FindLoadedCall(L"ntdll.dll",
                                                               "RtlGetLastNtStatus");
    refusal->status = lastStatus != 0 ? lastStatus() : 0;
}

bool DeleteOpenFile(HANDLE file, DWORD attributes, DWORD links, Refusal* refusal)
{
    // Windows 10 1709 and later, on NTFS.
    ULONG flags = DISPOSE_WITH_NAME_AT_ONCE;
    refusal->nameGoesAtClose = SetFileInformationByHandle(
                                   file, (FILE_INFO_BY_HANDLE_CLASS)DISPOSITION_EX, &flags,
                                   sizeof flags)
        != 0;
    if (refusal->nameGoesAtClose)
        return true;
    // Packages copied from a disc carry the read-only mark on every file,
    // and the system refuses to delete a file that has it.
    bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (readOnly)
        SetAttributes(file, attributes & ~FILE_ATTRIBUTE_READONLY);
    FILE_DISPOSITION_INFO disposition = { TRUE };
    bool deleted = SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                              sizeof disposition)
        != 0;
    if (!deleted)
        ReadRefusal(refusal);
    // A file that stays keeps its mark, and so do its other names: the mark
    // belongs to the file, not to one name.
    if (readOnly && (!deleted || links > 1))
        SetAttributes(file, attributes);
    return deleted;
}

static bool IsOnReadOnlyVolume(HANDLE file)
{
    DWORD flags = 0;
    return GetVolumeInformationByHandleW(file, 0, 0, 0, 0, &flags, 0, 0)
        && (flags & FILE_READ_ONLY_VOLUME) != 0;
}

// The last folder's answer, kept for the next file: a list's lines come
// grouped by folder, under Wine each answer costs a question of the
// system's mount manager, and so would the volume's serial. A folder lies
// on one volume, whatever its spelling; a root's text would not do, since
// a mount point under one drive letter is another volume.
static wchar_t answeredFolder[PATH_CAPACITY];
static bool answeredReadOnly;

static bool IsOnReadOnlyVolumeOf(const wchar_t* path, HANDLE file)
{
    wchar_t folder[PATH_CAPACITY];
    wchar_t* end = CopyText(folder, PATH_CAPACITY, path) ? FindLastBackslash(folder) : 0;
    if (end == 0)
        return IsOnReadOnlyVolume(file);
    end[1] = 0;
    if (answeredFolder[0] == 0 || !IsSameText(folder, answeredFolder)) {
        answeredReadOnly = IsOnReadOnlyVolume(file);
        CopyText(answeredFolder, PATH_CAPACITY, folder);
    }
    return answeredReadOnly;
}

static bool IsPathOnReadOnlyVolume(const wchar_t* path)
{
    bool readOnlyVolume = false;
    HANDLE look = CreateFileW(path, FILE_READ_ATTRIBUTES, ANY_SHARING, 0, OPEN_EXISTING,
                              THE_ENTRY_ITSELF, 0);
    if (look != INVALID_HANDLE_VALUE) {
        readOnlyVolume = IsOnReadOnlyVolume(look);
        CloseHandle(look);
    }
    return readOnlyVolume;
}

// Whether a refusal may pass: "access denied" also stands for a delete that
// is pending and for a program that still runs, told apart by the status
// underneath; a read-only volume never changes its answer.
static RemovalResult ClassifyFailure(const wchar_t* path, const Refusal* refusal)
{
    bool readOnlyVolume = IsPathOnReadOnlyVolume(path);
    switch (ClassifyDeleteRefusal(refusal->error, refusal->status, readOnlyVolume)) {
    case REFUSAL_GONE:
        return REMOVAL_NOT_FOUND;
    case REFUSAL_PASSING:
        return REMOVAL_IN_USE;
    default:
        return REMOVAL_FAILED;
    }
}

// A read-only file needs its mark cleared where the system cannot delete it
// without, so the right to change attributes is asked for too. An account
// may lack it on files it may delete, and a read-only medium refuses it:
// the file is then opened without it, and attributesRefused says so.
// The file is first asked for with no sharing at all. Where that is
// granted, no other program has it open to read, write or delete it, and
// none can open it before this handle closes: its name goes with this
// handle (alone), and need not be looked up again, a look that costs Wine
// a reading of the whole folder for a name that is gone. Where another
// program holds it, it is opened beside that holder.
static HANDLE OpenForDeleting(const wchar_t* path, bool* attributesRefused, bool* linked,
                              bool* alone)
{
    DWORD access = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
    DWORD sharing = 0;
    HANDLE file;
    for (;;) {
        file = OpenPath(path, access, sharing, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, linked);
        if (file != INVALID_HANDLE_VALUE || *linked)
            break;
        DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION && sharing == 0)
            sharing = ANY_SHARING;
        else if (error == ERROR_ACCESS_DENIED && (access & FILE_WRITE_ATTRIBUTES) != 0)
            access = DELETE | FILE_READ_ATTRIBUTES;
        else
            break;
    }
    *attributesRefused = (access & FILE_WRITE_ATTRIBUTES) == 0;
    *alone = sharing == 0;
    return file;
}

// The file's own open: setup's own running program and the list setup
// holds cannot be opened for deleting, and telling them at once spares the
// retries. Nothing is deleted on this answer, so a name swapped meanwhile
// can only be passed over.
static RemovalResult ClassifyRefusedOpen(const wchar_t* path, const Refusal* refusal,
                                         const FileId* kept, unsigned keptCount)
{
    FileId id;
    if (keptCount != 0 && IdentifyPath(path, &id) && IsOneOf(&id, kept, keptCount))
        return REMOVAL_KEPT;
    return ClassifyFailure(path, refusal);
}

static RemovalResult DeleteOnce(const wchar_t* path, const FileId* kept, unsigned keptCount,
                                const FileId* only, Refusal* refusal)
{
    refusal->error = 0;
    refusal->readOnlyVolume = false;
    refusal->unchangeable = false;
    bool attributesRefused;
    bool linked;
    bool alone;
    HANDLE file = OpenForDeleting(path, &attributesRefused, &linked, &alone);
    // Decided before the file was opened: nothing behind the link was.
    if (linked)
        return REMOVAL_LINKED;
    if (file == INVALID_HANDLE_VALUE) {
        ReadRefusal(refusal);
        return ClassifyRefusedOpen(path, refusal, kept, keptCount);
    }
    // What the delete needs, in one question: the volume's serial is asked
    // for only where the file's number matches a kept file's.
    DeleteFacts facts;
    FileId id;
    RemovalResult result;
    if (!ReadDeleteFacts(file, &facts)) {
        ReadRefusal(refusal);
        result = REMOVAL_FAILED;
    } else if (facts.folder)
        result = REMOVAL_FOLDER;
    else if (keptCount != 0 && MayBeOneOf(facts.number, kept, keptCount)
             && ReadFileId(file, &id) && IsOneOf(&id, kept, keptCount))
        result = REMOVAL_KEPT;
    // The name may have been given to another file since it was looked up.
    else if (only != 0 && !(ReadFileId(file, &id) && IsSameFileId(&id, only)))
        result = REMOVAL_NOT_THE_FILE;
    else if (DeleteOpenFile(file, facts.attributes, facts.links, refusal)) {
        // Some systems take the mark on a read-only medium and keep the
        // file; not all of them say the volume is read-only, but none
        // lets a file there be changed.
        refusal->readOnlyVolume = IsOnReadOnlyVolumeOf(path, file);
        refusal->unchangeable = attributesRefused;
        refusal->heldAlone = alone;
        result = REMOVAL_DONE;
    }
    else
        result = ClassifyFailure(path, refusal);
    CloseHandle(file);
    return result;
}

// Texts are chosen by a switch rather than looked up in a table of
// pointers: such a table would need relocations, which the program has none of.
static const char* NameRemoval(RemovalResult result)
{
    switch (result) {
    case REMOVAL_DONE:
        return "deleted";
    case REMOVAL_NOT_FOUND:
        return "not found";
    case REMOVAL_IN_USE:
        return "still in use after the retries";
    case REMOVAL_PENDING:
        return "delete pending, held by another program";
    case REMOVAL_KEPT_BY_SYSTEM:
        return "the system keeps the file (read-only medium?)";
    case REMOVAL_FOLDER:
        return "skipped, a folder";
    case REMOVAL_KEPT:
        return "skipped, setup itself or the list";
    case REMOVAL_NOT_THE_FILE:
        return "skipped, not the file setup ran from, or that cannot be told";
    case REMOVAL_NOT_ELEVATED:
        return "refused, setup is not elevated";
    case REMOVAL_LINKED:
        return "refused: reached through a link";
    default:
        return "not deleted";
    }
}

void LogRemoval(const RemovalOutcome* outcome, const wchar_t* path)
{
    char event[EVENT_CAPACITY];
    unsigned length = 0;
    for (const char* name = NameRemoval(outcome->result); *name != 0; ++name)
        event[length++] = *name;
    // Every file that stays says why, in the system's words.
    if (outcome->error != 0) {
        wchar_t code[FAILURE_CODE_CAPACITY] = L", ";
        ComposeSystemFailureText(code + 2, FAILURE_CODE_CAPACITY - 2, outcome->error);
        for (const wchar_t* letter = code; *letter != 0; ++letter)
            event[length++] = (char)*letter;
    }
    event[length] = 0;
    Log(event, path);
}


bool IsNameGone(const wchar_t* path)
{
    DWORD attributes = GetFileAttributesW(path);
    DWORD error = GetLastError();
    return attributes == INVALID_FILE_ATTRIBUTES
        && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND);
}

HANDLE OpenFolderToRemove(const wchar_t* path, BY_HANDLE_FILE_INFORMATION* info)
{
    bool linked;
    HANDLE folder = OpenPath(path, DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES
                                 | FILE_WRITE_ATTRIBUTES,
                             ANY_SHARING, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, &linked);
    if (folder == INVALID_HANDLE_VALUE)
        return folder;
    if (GetFileInformationByHandle(folder, info)
        && (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
        && (info->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return folder;
    CloseHandle(folder);
    SetLastError(ERROR_BAD_PATHNAME);
    return INVALID_HANDLE_VALUE;
}

DWORD RemoveOpenFolder(HANDLE folder, const wchar_t* path, DWORD attributes)
{
    Refusal refusal;
    refusal.error = 0;
    DeleteOpenFile(folder, attributes, 1, &refusal);
    CloseHandle(folder);
    // Wine takes the mark on a folder that holds entries, and keeps it.
    if (refusal.error == 0 && !IsNameGone(path))
        refusal.error = ERROR_DIR_NOT_EMPTY;
    return refusal.error;
}

// What became of a file marked for deletion once setup's handle is closed:
// gone, or pending while another program holds its name.
static RemovalResult ReadMarkedName(const wchar_t* path, DWORD* error)
{
    bool gone = IsNameGone(path);
    *error = gone ? 0 : ERROR_DELETE_PENDING;
    return gone ? REMOVAL_DONE : REMOVAL_PENDING;
}

void WaitOneStep(DWORD* waitLeft, DWORD step)
{
    DWORD before = GetTickCount();
    Sleep(step);
    DWORD spent = GetTickCount() - before;
    *waitLeft = spent >= *waitLeft ? 0 : *waitLeft - spent;
}

void DeleteFileUntil(const wchar_t* path, DWORD* waitLeft, const FileId* kept, unsigned keptCount,
                     const FileId* only, RemovalOutcome* outcome)
{
    bool marked = false;
    bool readOnlyVolume = false;
    bool unchangeable = false;
    DWORD start = GetTickCount();
    for (;;) {
        Refusal refusal = { 0, 0, false, false, false, false };
        RemovalResult result = marked ? REMOVAL_PENDING
                                      : DeleteOnce(path, kept, keptCount, only, &refusal);
        DWORD error = refusal.error;
        // A file marked for deletion keeps its name while another program
        // holds it: it counts as deleted once the name is gone. On a
        // read-only volume nobody holds it: the system keeps it, and that
        // answer will not change.
        if (result == REMOVAL_DONE || result == REMOVAL_PENDING) {
            marked = true;
            readOnlyVolume = readOnlyVolume || refusal.readOnlyVolume;
            unchangeable = unchangeable || refusal.unchangeable;
            if (NeedsSecondLook(refusal.nameGoesAtClose, refusal.heldAlone, readOnlyVolume,
                                unchangeable))
                result = ReadMarkedName(path, &error);
            // A program that is still ending may refuse changes for a
            // moment too: an unchangeable file counts as kept only once
            // that moment has passed.
            if (result == REMOVAL_PENDING
                && (readOnlyVolume
                    || (unchangeable && GetTickCount() - start >= KEPT_SETTLE_TIME)))
                result = REMOVAL_KEPT_BY_SYSTEM;
        }
        outcome->result = result;
        outcome->error = result == REMOVAL_DONE || result == REMOVAL_NOT_FOUND
                || result == REMOVAL_FOLDER || result == REMOVAL_KEPT
                || result == REMOVAL_NOT_THE_FILE
            ? 0
            : error;
        bool passing = result == REMOVAL_IN_USE || result == REMOVAL_PENDING;
        if (!passing || *waitLeft == 0)
            return;
        WaitOneStep(waitLeft, RETRY_STEP);
    }
}

// Renames the very file a handle is open on: a name looked up again could
// lead to another file by then. False when a file has the new name already.
bool RenameOpenFile(HANDLE file, const wchar_t* target)
{
    const unsigned RENAME_CAPACITY = sizeof(FILE_RENAME_INFO) + PATH_CAPACITY * sizeof(wchar_t);
    DWORD room[RENAME_CAPACITY / sizeof(DWORD) + 1];
    FILE_RENAME_INFO* rename = (FILE_RENAME_INFO*)room;
    ZeroMemory(room, sizeof room);
    unsigned length = TextLength(target);
    CopyText(rename->FileName, PATH_CAPACITY, target);
    rename->FileNameLength = length * sizeof(wchar_t);
    return SetFileInformationByHandle(file, FileRenameInfo, rename,
                                      sizeof(FILE_RENAME_INFO) + length * sizeof(wchar_t))
        != 0;
}
