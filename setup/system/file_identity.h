// Which file or folder a handle is open on, whatever name led to it: the
// volume's serial number and the file's 128-bit ID on it. Makes no system
// call, so it builds for the host as well.
#pragma once

struct FileId {
    unsigned long long volume;
    unsigned char index[16];
    // The file's 64-bit number on its volume as the system's internal
    // information gives it, read beside the identity where it can be (0:
    // not known). Cheap to read where the volume's serial is not (Wine asks
    // its mount manager for that): a file whose number differs from every
    // kept file's is none of them, whatever its volume.
    unsigned long long number;
};

// Fills an identity from the 64-bit index of older calls (and FAT volumes).
void MakeShortFileId(FileId* id, unsigned long volume, unsigned long indexHigh,
                     unsigned long indexLow);

// True when both are known and the same. A zero volume serial or a zero ID
// is unknown and equal to nothing: some network servers give every file
// the index 0, and a zero identity would make any file "setup itself".
bool IsSameFileId(const FileId* one, const FileId* other);
bool IsKnownFileId(const FileId* id);

bool IsOneOf(const FileId* id, const FileId* ids, unsigned count);

// False only when the number is known and differs from that of every one
// of the ids whose number is known, and all of theirs are: then no full
// identity need be read to tell that the file is none of them.
bool MayBeOneOf(unsigned long long number, const FileId* ids, unsigned count);


// Where setup's own file lies, told by identity alone: held is the file
// setup holds open from its start, atMoved and atName what the path it
// moves itself to and its own path name now (zero where nothing or nothing
// known). A name that leads to any other file, a link or a copy put there,
// counts for nothing; the moved path first, where setup itself put it.
enum OwnFilePlace { OWN_FILE_MOVED, OWN_FILE_AT_ITS_NAME, OWN_FILE_ELSEWHERE };
OwnFilePlace ChooseOwnFilePlace(const FileId* held, const FileId* atMoved, const FileId* atName);
