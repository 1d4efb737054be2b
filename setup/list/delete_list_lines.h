// The delete list the engine may leave in the temporary folder: one path a
// line, lines ending at a line feed or a NUL byte. A list that begins with
// the UTF-8 byte order mark is UTF-8, and one that begins with the UTF-16
// LE mark is UTF-16 LE, whose lines end at a line-feed or NUL unit. A list
// without a mark is UTF-8 when it is valid UTF-8 as a whole and not plain
// ASCII, and text of the ANSI code page otherwise. A carriage return right before a line's end is
// dropped, as Windows tools end their lines with both and no file name ends
// in one; nothing else is trimmed.
#pragma once
#include "../../common/text.h"
#include "../limits.h"

const Unit DELETE_LIST_NAME[] = U16("quarn_install_delete_list.txt");

// The list is read in pieces of this size, however long it is.
const unsigned DELETE_LIST_PIECE_SIZE = 4096;
// One line's bytes. A path of 259 UTF-16 units takes at most 777 bytes of
// UTF-8 and 518 of UTF-16; a longer line names no path a buffer of ours
// could hold, and is skipped whole.
const unsigned DELETE_LIST_LINE_CAPACITY = 1024;

enum ListEncoding { LIST_ANSI, LIST_UTF8, LIST_UTF16 };

struct ListLine {
    ListEncoding encoding;
    bool started;          // the encoding mark has been looked for
    unsigned char bytes[DELETE_LIST_LINE_CAPACITY];
    unsigned length;       // bytes of the line gathered so far
    bool tooLong;          // more came than fit: the line is skipped
    bool halfUnit;         // UTF-16: the first byte of a unit is in lowByte
    unsigned char lowByte;
    bool ended;            // the line is whole and handed to the caller
};

// The temporary folder (with its trailing backslash) and the list's name;
// false when that does not fit a path buffer.
bool ComposeDeleteListPath(Unit* path, unsigned capacity, const Unit* tempFolder);

// Whether a name is a side list's: the list's name, a dot and a process
// number in decimal, and nothing else.
bool IsSideListName(const Unit* name);

void StartListLines(ListLine* line);

// Looks for an encoding mark at the start of the list's first piece, which
// must hold the list's first three bytes (or all of a shorter list), and
// takes the encoding it names. Returns how many bytes the mark takes.
// GatherListLine does this itself when it has not been done.
unsigned ReadEncodingMark(ListLine* line, const unsigned char* piece, unsigned count);

// Gathers bytes of piece[*position..count) into the line. True when a line
// has ended (its line feed or NUL is not kept); the caller takes it, then
// calls again with the same position for the next one. False once the
// piece is used up. The encoding mark is looked for in the first piece,
// which must hold the list's first three bytes (or all of a shorter list),
// as a read of a file does.
bool GatherListLine(ListLine* line, const unsigned char* piece, unsigned count,
                    unsigned* position);

// After the last piece: true when a last line without a line end waits.
bool FinishListLines(ListLine* line);

// The line's UTF-16 units as a path, checked: false for a line too long, an
// empty line, half a unit or a surrogate without its other half, and a path
// that does not fit. For UTF-16 lists only; the others go through the
// system's converter.
bool CopyUtf16Line(const ListLine* line, Unit* path, unsigned capacity);

// Whether a list without a mark is valid UTF-8 as a whole, fed in pieces:
// no overlong forms, no surrogates, nothing beyond U+10FFFF, no sequence
// cut off at the end.
struct Utf8Scan {
    unsigned pending;      // continuation bytes still to come
    unsigned char low;     // the range the next continuation byte must lie in
    unsigned char high;
    bool valid;
    bool nonAscii;         // a byte over 0x7F was seen
};

void StartUtf8Scan(Utf8Scan* scan);
void ScanUtf8(Utf8Scan* scan, const unsigned char* piece, unsigned count);
// After the last piece: true when the whole list was valid UTF-8.
bool FinishUtf8Scan(Utf8Scan* scan);

enum ListReading {
    READ_AS_MARKED,   // the byte order mark says what it is
    READ_UTF8,        // no mark, valid UTF-8 and not plain ASCII
    // Some 8-bit code page: ANSI, or the console's OEM code page that
    // "echo ... > list" writes, which setup cannot tell apart. Each line is
    // then judged on its own (MayHonourAnsiLine).
    READ_ANSI,
};

ListReading ChooseListReading(bool marked, bool validUtf8, bool nonAscii);

// True when every byte of the line is below 0x80: the same text in every
// code page.
bool IsPlainAscii(const unsigned char* bytes, unsigned length);

// A path with no root at all ("run.exe", "docs\a.txt"): it names a file
// in setup's own folder, to which it is joined. "\x", "C:x" and full
// paths are not.
bool IsRelativeListPath(const Unit* path);

// How the engine sees the system folder. On a 64-bit system the x86 setup
// deletes with the system's redirection off, whatever the engine: it then
// sees the folders as they are, as its walk of a path one folder at a time
// needs, and maps a 32-bit engine's lines as the x64 setup does.
enum EngineView {
    ENGINE_VIEW_SAME,       // a 32-bit system, or both x64: nothing redirected
    ENGINE_VIEW_32_BIT,     // engine x86 on a 64-bit system: its System32 is SysWOW64
    ENGINE_VIEW_64_BIT,     // setup x86 on a 64-bit system, engine x64
};

EngineView ChooseEngineView(bool setupIs64Bit, bool setupUnderWow64, bool engineUnderWow64);

// A full path as a 32-bit engine means it, for a setup that sees the
// system folders unredirected: the Windows folder's "System32\" is
// "SysWOW64\", except the folders the system never redirects (catroot,
// catroot2, driverstore, drivers\etc, logfiles, spool), and "Sysnative\" is
// "System32\". windows is the Windows folder without a backslash at its end;
// letters A-Z compare without their case. False when the result does not
// fit; the path is then left as it is.
bool MapForThirtyTwoBitEngine(Unit* path, unsigned capacity, const Unit* windows);

// True when a full path lies inside the folder, given with its trailing
// backslash; ASCII letters compare without their case. The path must be
// made whole first, so that ".." cannot lead out.
bool IsInsideFolder(const Unit* path, const Unit* folder);

// Makes a path whole as the system's GetFullPathNameW does (its dots
// resolved, its separators as the system reads them, a "\\?\" path left
// as it is): the units written without the NUL, 0 when it cannot, and the
// capacity or more when it does not fit.
typedef unsigned (*MakeWholeCall)(const Unit* path, Unit* whole, unsigned capacity);

// The path a list line names, as the engine meant it: a relative line
// joined to setup's folder (given with its trailing backslash), the whole
// made whole, and only then, for a 32-bit engine, its System32 taken as
// SysWOW64, so that no spelling (dots, slashes, doubled separators, the
// "\\?\" form) slips past the mapping. insideFolder says whether the whole
// path lies in setup's folder. False when it does not fit.
bool ResolveEngineLine(const Unit* named, const Unit* folder, EngineView view, const Unit* windows,
                       MakeWholeCall makeWhole, Unit* path, bool* insideFolder);

// Which engines write their lists into a list folder: on a 64-bit system a
// 32-bit engine's temporary folder within System32 (the system profile's)
// is its SysWOW64 twin; any other folder is the same for both.
const unsigned char LIST_VIEW_NATIVE = 1;
const unsigned char LIST_VIEW_32_BIT = 2;

// The list folders as each engine sees them, in the same order: a folder
// both see, or a folder for 64-bit engines followed by its twin for 32-bit
// ones. windows is the Windows folder without a backslash at its end.
// Returns how many, at most twice count.
unsigned ComposeListFolderViews(const Unit folders[][PATH_CAPACITY], unsigned count,
                                bool sixtyFourBitSystem, const Unit* windows,
                                Unit viewed[][PATH_CAPACITY], unsigned char* views);
