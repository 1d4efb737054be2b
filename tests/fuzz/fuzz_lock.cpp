// The lock's content as anyone who may write the temporary folder leaves it,
// and the UTF-8 scan of a list fed in pieces of any size.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include "setup/list/delete_list_lines.h"
#include "setup/list/lock_rules.h"

// Whatever the bytes, a record is read only from at least its form's size,
// and what was read writes back to the same fields.
static void ReadLock(const uint8_t* data, size_t size)
{
    LockRecord record;
    if (!ReadLockRecord(data, (unsigned)size, &record))
        return;
    if (size < (record.handleKnown ? LOCK_RECORD_SIZE : FIRST_FORM_RECORD_SIZE))
        abort();
    unsigned char again[LOCK_RECORD_SIZE];
    ComposeLockRecord(&record, again);
    unsigned fields = record.handleKnown ? LOCK_RECORD_SIZE : FIRST_FORM_RECORD_SIZE;
    if (memcmp(again, data, 3) != 0 || memcmp(again + 4, data + 4, fields - 4) != 0)
        abort();
}

// The first byte chooses the piece size: the verdict must not depend on
// where the pieces break.
static void ScanInPieces(const uint8_t* data, size_t size)
{
    if (size < 1)
        return;
    unsigned piece = data[0] % 7 + 1;
    Utf8Scan whole, pieces;
    StartUtf8Scan(&whole);
    StartUtf8Scan(&pieces);
    ScanUtf8(&whole, data + 1, (unsigned)(size - 1));
    for (size_t at = 1; at < size; at += piece) {
        size_t count = size - at < piece ? size - at : piece;
        ScanUtf8(&pieces, data + at, (unsigned)count);
    }
    bool valid = FinishUtf8Scan(&whole);
    if (valid != FinishUtf8Scan(&pieces) || whole.nonAscii != pieces.nonAscii)
        abort();
    // A valid scan has seen every byte: it knows whether any was beyond ASCII.
    bool nonAscii = false;
    for (size_t i = 1; i < size; ++i)
        nonAscii = nonAscii || data[i] >= 0x80;
    if (valid && whole.nonAscii != nonAscii)
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadLock(data, size);
    ScanInPieces(data, size);
    return 0;
}
