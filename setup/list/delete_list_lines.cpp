/*
 * Splits the delete list into lines and turns each line into the full path the engine meant. A
 * ListLine is set up once by StartListLines. GatherListLine is then called for each piece with a
 * shared position, and FinishListLines is called after the last piece. The `ended` flag keeps a
 * finished line readable until the next call clears it. A Utf8Scan is fed the same pieces on its
 * own, and its result and the mark go to ChooseListReading. Resolved lines may be remapped from
 * System32 to SysWOW64 for a 32-bit engine, and ComposeListFolderViews makes the same split for
 * the list folders.
 */
#include "delete_list_lines.h"

bool ComposeDeleteListPath(Unit* path, unsigned capacity, const Unit* tempFolder)
{
    // The name is appended directly, so tempFolder must already end in a backslash.
    return CopyText(path, capacity, tempFolder)
        && AppendText(path, capacity, DELETE_LIST_NAME);
}

static void ClearLine(ListLine* line)
{
    // Only per-line state is reset; encoding and started survive, so the mark is read once per
    // list.
    line->length = 0;
    line->tooLong = false;
    line->halfUnit = false;
    line->ended = false;
}

void StartListLines(ListLine* line)
{
    line->encoding = LIST_ANSI;
    line->started = false;
    ClearLine(line);
}

// Skips a byte order mark at the start of the list and takes the encoding
// it names. Without one the list is taken as ANSI text here; the caller
// decides otherwise from a scan of the whole list.
unsigned ReadEncodingMark(ListLine* line, const unsigned char* piece, unsigned count)
{
    line->started = true;
    if (count >= 3 && piece[0] == 0xEF && piece[1] == 0xBB && piece[2] == 0xBF) {
        line->encoding = LIST_UTF8;
        return 3;
    }
    if (count >= 2 && piece[0] == 0xFF && piece[1] == 0xFE) {
        line->encoding = LIST_UTF16;
        return 2;
    }
    return 0;
}

static void KeepBytes(ListLine* line, const unsigned char* bytes, unsigned count)
{
    // Once tooLong is set, later bytes of the line are dropped until ClearLine. For example, at
    // length 1023 a UTF-16 unit of 2 bytes gives 1025 > 1024.
    if (line->tooLong || line->length + count > DELETE_LIST_LINE_CAPACITY) {
        line->tooLong = true;
        return;
    }
    for (unsigned i = 0; i < count; ++i)
        line->bytes[line->length + i] = bytes[i];
    line->length += count;
}

// Drops a carriage return that ends the line, a unit of two bytes in UTF-16.
static void DropCarriageReturn(ListLine* line)
{
    // A too-long line is skipped whole, so its end is left as it is.
    if (line->tooLong)
        return;
    // In UTF-16 LE a carriage return is the bytes 0D 00, low byte first.
    unsigned size = line->encoding == LIST_UTF16 ? 2 : 1;
    if (line->length < size || line->bytes[line->length - size] != '\r')
        return;
    if (size == 2 && line->bytes[line->length - 1] != 0)
        return;
    line->length -= size;
}

// Takes one byte; true when it ended the line.
static bool TakeByte(ListLine* line, unsigned char byte)
{
    if (line->encoding != LIST_UTF16) {
        if (byte == '\n' || byte == 0)
            return true;
        KeepBytes(line, &byte, 1);
        return false;
    }
    // The first byte of a unit waits in lowByte, so a unit split across two pieces is still
    // joined.
    if (!line->halfUnit) {
        line->lowByte = byte;
        line->halfUnit = true;
        return false;
    }
    line->halfUnit = false;
    // Only the units 0x000A and 0x0000 end a line; a unit such as U+010A, whose low byte is 0A, is
    // kept.
    if (byte == 0 && (line->lowByte == '\n' || line->lowByte == 0))
        return true;
    unsigned char unit[2] = { line->lowByte, byte };
    KeepBytes(line, unit, 2);
    return false;
}

bool GatherListLine(ListLine* line, const unsigned char* piece, unsigned count,
                    unsigned* position)
{
    // The mark is looked for only on the first call, and position moves past it.
    if (!line->started)
        *position += ReadEncodingMark(line, piece, count);
    // The line the caller took last makes room for the next.
    if (line->ended)
        ClearLine(line);
    while (*position < count) {
        unsigned char byte = piece[(*position)++];
        if (TakeByte(line, byte)) {
            DropCarriageReturn(line);
            line->ended = true;
            return true;
        }
    }
    return false;
}

bool FinishListLines(ListLine* line)
{
    // The last line was already handed over and no bytes came after it.
    if (line->ended)
        return false;
    // Half a unit at the end of a UTF-16 list is no text: the line is skipped.
    if (line->halfUnit)
        line->tooLong = true;
    DropCarriageReturn(line);
    // A too-long or half-unit line is still reported, with tooLong set, so the caller sees that it
    // was skipped.
    return line->length != 0 || line->tooLong;
}

bool CopyUtf16Line(const ListLine* line, Unit* path, unsigned capacity)
{
    // Units >= capacity leaves room for the NUL: a capacity of 260 takes at most 259 units.
    unsigned units = line->length / 2;
    if (line->tooLong || units == 0 || units >= capacity)
        return false;
    for (unsigned i = 0; i < units; ++i)
        path[i] = (Unit)(line->bytes[2 * i] | line->bytes[2 * i + 1] << 8);
    for (unsigned i = 0; i < units; ++i) {
        // A high surrogate followed by a low one is skipped as a pair; a lone surrogate of either
        // kind fails the line.
        bool pairedHigh = IsHighSurrogate(path[i]) && i + 1 < units && IsLowSurrogate(path[i + 1]);
        if (pairedHigh)
            ++i;
        else if (IsHighSurrogate(path[i]) || IsLowSurrogate(path[i]))
            return false;
    }
    path[units] = 0;
    return true;
}

void StartUtf8Scan(Utf8Scan* scan)
{
    scan->pending = 0;
    // Any continuation byte lies in 80..BF unless StartSequence narrows the first one.
    scan->low = 0x80;
    scan->high = 0xBF;
    scan->valid = true;
    scan->nonAscii = false;
}

// The lead byte's sequence: how many continuation bytes follow, and the
// range of the first of them, which rules out overlong forms, surrogates
// and code points beyond U+10FFFF.
static bool StartSequence(Utf8Scan* scan, unsigned char lead)
{
    scan->low = 0x80;
    scan->high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
        scan->pending = 1;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        scan->pending = 2;
        if (lead == 0xE0)
            scan->low = 0xA0;
        // For example, ED A0 80 would be U+D800, and it fails because A0 is above 9F.
        if (lead == 0xED)
            scan->high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        scan->pending = 3;
        if (lead == 0xF0)
            scan->low = 0x90;
        if (lead == 0xF4)
            scan->high = 0x8F;
    } else
        return false;
    return true;
}

void ScanUtf8(Utf8Scan* scan, const unsigned char* piece, unsigned count)
{
    // Once valid is false it stays false, and the rest of every later piece is not looked at.
    for (unsigned i = 0; i < count && scan->valid; ++i) {
        unsigned char byte = piece[i];
        if (scan->pending != 0) {
            scan->valid = byte >= scan->low && byte <= scan->high;
            // Only the first continuation byte has a narrowed range; the later ones go back to
            // 80..BF.
            scan->low = 0x80;
            scan->high = 0xBF;
            --scan->pending;
        } else if (byte >= 0x80) {
            scan->nonAscii = true;
            scan->valid = StartSequence(scan, byte);
        }
    }
}

bool FinishUtf8Scan(Utf8Scan* scan)
{
    // A nonzero pending means the list ended inside a sequence.
    return scan->valid && scan->pending == 0;
}

ListReading ChooseListReading(bool marked, bool validUtf8, bool nonAscii)
{
    if (marked)
        return READ_AS_MARKED;
    // A valid list that is plain ASCII is read as ANSI, where the same bytes give the same text.
    if (validUtf8 && nonAscii)
        return READ_UTF8;
    return READ_ANSI;
}

bool IsPlainAscii(const unsigned char* bytes, unsigned length)
{
    for (unsigned i = 0; i < length; ++i)
        if (bytes[i] >= 0x80)
            return false;
    return true;
}

bool IsRelativeListPath(const Unit* path)
{
    // "C:x" fails at the ':' in the second unit, and "\x" and "/x" fail at the first unit.
    return path[0] != 0 && path[0] != '\\' && path[0] != '/' && path[1] != ':';
}

EngineView ChooseEngineView(bool setupIs64Bit, bool setupUnderWow64, bool engineUnderWow64)
{
    // A 32-bit engine on a 64-bit system is mapped whatever setup's own bitness.
    if (engineUnderWow64)
        return ENGINE_VIEW_32_BIT;
    // An x86 setup under WOW64 with an engine that is not under WOW64 means the engine is x64.
    return !setupIs64Bit && setupUnderWow64 ? ENGINE_VIEW_64_BIT : ENGINE_VIEW_SAME;
}

// The length of start when text begins with it, ASCII letters in any case;
// 0 otherwise.
static unsigned MatchStart(const Unit* text, const Unit* start)
{
    unsigned i = 0;
    for (; start[i] != 0; ++i)
        if (LowerAscii(text[i]) != LowerAscii(start[i]))
            return 0;
    return i;
}

static bool IsUnredirected(const Unit* rest)
{
    // The trailing backslash keeps "catroot\" from matching a path inside "catroot2\".
    return MatchStart(rest, U16("catroot\\")) != 0 || MatchStart(rest, U16("catroot2\\")) != 0
        || MatchStart(rest, U16("driverstore\\")) != 0
        || MatchStart(rest, U16("drivers\\etc\\")) != 0
        || MatchStart(rest, U16("logfiles\\")) != 0 || MatchStart(rest, U16("spool\\")) != 0;
}

bool MapForThirtyTwoBitEngine(Unit* path, unsigned capacity, const Unit* windows)
{
    // "\\?\C:\Windows\System32\x.dll" names the same file, unparsed.
    unsigned prefix = MatchStart(path, U16("\\\\?\\"));
    unsigned windowsEnd = MatchStart(path + prefix, windows);
    unsigned at = prefix + windowsEnd;
    // The Windows folder must be followed by a backslash, so a path in a folder such as
    // "C:\WindowsOld\" is left alone; true here means nothing needed mapping.
    if (windowsEnd == 0 || path[at] != '\\')
        return true;
    ++at;
    unsigned system = MatchStart(path + at, U16("System32\\"));
    unsigned native = MatchStart(path + at, U16("Sysnative\\"));
    // For example, "C:\Windows\System32\x.dll" becomes "C:\Windows\SysWOW64\x.dll", and
    // "C:\Windows\Sysnative\x.dll" becomes "C:\Windows\System32\x.dll".
    if ((system == 0 || IsUnredirected(path + at + system)) && native == 0)
        return true;
    // The tail is copied out because path is cut after the Windows folder and rebuilt in place.
    const unsigned REST_CAPACITY = 1024;
    Unit rest[REST_CAPACITY];
    if (!CopyText(rest, REST_CAPACITY, path + at + (system != 0 ? system : native)))
        return false;
    path[at] = 0;
    return AppendText(path, capacity, system != 0 ? U16("SysWOW64\\") : U16("System32\\"))
        && AppendText(path, capacity, rest);
}

bool IsInsideFolder(const Unit* path, const Unit* folder)
{
    unsigned i = 0;
    for (; folder[i] != 0; ++i)
        if (LowerAscii(path[i]) != LowerAscii(folder[i]))
            return false;
    // The folder must be nonempty and end in a backslash, and the path must go past it, so the
    // folder itself does not count. "C:\SetupOld\a" is not inside "C:\Setup\" because 'O' differs
    // from '\'.
    return i > 0 && folder[i - 1] == '\\' && path[i] != 0;
}

bool IsSideListName(const Unit* name)
{
    unsigned at = MatchStart(name, DELETE_LIST_NAME);
    // At least one digit must follow the dot, so a name that ends at the dot fails.
    if (at == 0 || name[at++] != '.' || name[at] == 0)
        return false;
    for (; name[at] != 0; ++at)
        if (name[at] < '0' || name[at] > '9')
            return false;
    return true;
}

bool ResolveEngineLine(const Unit* named, const Unit* folder, EngineView view, const Unit* windows,
                       MakeWholeCall makeWhole, Unit* path, bool* insideFolder)
{
    Unit joined[PATH_CAPACITY];
    bool fits = IsRelativeListPath(named)
        ? CopyText(joined, PATH_CAPACITY, folder) && AppendText(joined, PATH_CAPACITY, named)
        : CopyText(joined, PATH_CAPACITY, named);
    if (!fits)
        return false;
    unsigned length = makeWhole(joined, path, PATH_CAPACITY);
    // A result of 0 means the path could not be made whole; PATH_CAPACITY or more means it did not
    // fit.
    if (length == 0 || length >= PATH_CAPACITY)
        return false;
    *insideFolder = IsInsideFolder(path, folder);
    return view != ENGINE_VIEW_32_BIT || MapForThirtyTwoBitEngine(path, PATH_CAPACITY, windows);
}

unsigned ComposeListFolderViews(const Unit folders[][PATH_CAPACITY], unsigned count,
                                bool sixtyFourBitSystem, const Unit* windows,
                                Unit viewed[][PATH_CAPACITY], unsigned char* views)
{
    unsigned written = 0;
    for (unsigned i = 0; i < count; ++i) {
        // Each folder is first written for both views. If its 32-bit twin differs, the entry is
        // narrowed to native and the twin follows it, so viewed and views need room for twice
        // count.
        CopyText(viewed[written], PATH_CAPACITY, folders[i]);
        views[written] = LIST_VIEW_NATIVE | LIST_VIEW_32_BIT;
        Unit twin[PATH_CAPACITY];
        CopyText(twin, PATH_CAPACITY, folders[i]);
        // When mapping fails or leaves the folder unchanged, the folder keeps a single entry for
        // both views.
        bool mapped = sixtyFourBitSystem && MapForThirtyTwoBitEngine(twin, PATH_CAPACITY, windows)
            && !IsSameText(twin, folders[i]);
        if (mapped) {
            views[written] = LIST_VIEW_NATIVE;
            CopyText(viewed[++written], PATH_CAPACITY, twin);
            views[written] = LIST_VIEW_32_BIT;
        }
        ++written;
    }
    return written;
}
