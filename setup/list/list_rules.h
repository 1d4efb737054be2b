// Whether a delete list may be honoured: the decision, apart from the calls
// that gather what it weighs, so that the host tests reach it. SIDs and
// access lists are taken in the system's own binary layout.
#pragma once
#include "../limits.h"
#include "../system/system_rules.h"

// What is known of the list, read from its one open handle.
struct ListFacts {
    unsigned links;           // names the file has
    bool reparsePoint;        // a link of some kind at the list's name
    bool stale;               // the file that was there before the engine started
    bool keepsAccessLists;    // the volume keeps owners and access lists (not FAT)
    bool privileged;          // setup runs elevated or as SYSTEM
    const unsigned char* owner;  // 0 when it could not be read
    bool accessListRead;      // the access list could be read
    const unsigned char* acl;    // 0: a missing (NULL) access list
};

enum ListVerdict {
    LIST_TRUSTED,
    LIST_UNREADABLE,          // the handle would not tell what it is
    LIST_LINKED,              // a second name, or a reparse point
    LIST_STALE,
    LIST_NO_OWNERS,           // an owner-less volume, and setup is privileged
    LIST_FOREIGN_OWNER,
    LIST_FOREIGN_WRITER,      // someone outside the trusted set may change it
};

ListVerdict JudgeList(const ListFacts* facts, const TrustedSids* trusted);

// Only a list that was honoured, and read to its end, is deleted: one not
// ours to honour is not ours to delete either, and one whose reading failed
// may still name files that were not reached.
bool MayDeleteList(ListVerdict verdict, bool readWhole);

// Where setup looks for lists. For SYSTEM, newer systems name a temporary
// folder only SYSTEM may write (GetTempPath2W's SystemTemp), and engines
// built on .NET or PowerShell write their list there; older engines, and
// older systems, use the folder every user may write. Anyone else has one
// temporary folder, whichever call names it.
enum ListFolders {
    LIST_IN_TEMP_ONLY,
    LIST_IN_PRIVATE_THEN_TEMP,  // the private folder's list first
};

ListFolders ChooseListFolders(bool system, bool privateFolderNamed, bool sameFolder);

// The folders read, in order, each with its trailing backslash, from the
// two the system names (privateFolder 0 when it names none; sameFolder:
// both are one folder, by identity). Returns how many: 1 or 2, or 0 when
// the temporary folder is unknown (0).
unsigned ComposeListFolders(bool system, const Unit* privateFolder, const Unit* tempFolder,
                            bool sameFolder, Unit folders[][PATH_CAPACITY]);

// A line of a list written in some 8-bit code page, made into a full path
// in setup's view of that code page. An engine in a folder whose name the
// ANSI code page lacks writes that name with look-alike letters ("Łódź"
// becomes "Lodz"), and one that writes the console's OEM code page turns
// "Ärger" into "Žrger" here: either may name another folder's files. So a
// line is honoured when it lies inside setup's own folder (relative lines
// are joined to it), or when it is plain ASCII and setup's own path
// survives the ANSI code page, which a UTF-8 code page always does.
bool MayHonourAnsiLine(bool insideSetupFolder, bool plainAscii, bool programPathFitsCodePage);
