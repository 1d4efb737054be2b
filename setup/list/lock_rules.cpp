#include "lock_rules.h"

static const unsigned char LOCK_TAG[3] = { 'Q', 'S', 'L' };
static const unsigned char FIRST_FORM = '1';
static const unsigned char WRITTEN_FORM = '2';

static void PutBytes(unsigned char* bytes, unsigned long long value, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
        bytes[i] = (unsigned char)(value >> (8 * i));
}

static unsigned long long TakeBytes(const unsigned char* bytes, unsigned count)
{
    unsigned long long value = 0;
    for (unsigned i = count; i > 0; --i)
        value = value << 8 | bytes[i - 1];
    return value;
}

void ComposeLockRecord(const LockRecord* record, unsigned char* bytes)
{
    for (unsigned i = 0; i < 3; ++i)
        bytes[i] = LOCK_TAG[i];
    bytes[3] = WRITTEN_FORM;
    PutBytes(bytes + 4, record->holder.process, 4);
    PutBytes(bytes + 8, record->holder.created, 8);
    PutBytes(bytes + 16, record->program.volume, 8);
    for (unsigned i = 0; i < 16; ++i)
        bytes[24 + i] = record->program.index[i];
    PutBytes(bytes + 40, record->handle, 8);
}

bool ReadLockRecord(const unsigned char* bytes, unsigned count, LockRecord* record)
{
    if (count < FIRST_FORM_RECORD_SIZE)
        return false;
    for (unsigned i = 0; i < 3; ++i)
        if (bytes[i] != LOCK_TAG[i])
            return false;
    // A form character below the first is no form at all.
    if (bytes[3] < FIRST_FORM)
        return false;
    record->handleKnown = bytes[3] != FIRST_FORM;
    if (record->handleKnown && count < LOCK_RECORD_SIZE)
        return false;
    record->holder.process = (unsigned long)TakeBytes(bytes + 4, 4);
    record->holder.created = TakeBytes(bytes + 8, 8);
    record->program.volume = TakeBytes(bytes + 16, 8);
    for (unsigned i = 0; i < 16; ++i)
        record->program.index[i] = bytes[24 + i];
    record->handle = record->handleKnown ? TakeBytes(bytes + 40, 8) : 0;
    record->program.number = 0;
    return true;
}

bool IsHolderAncestor(const ProcessStamp* chain, unsigned count, const ProcessStamp* holder)
{
    for (unsigned i = 1; i < count; ++i) {
        const ProcessStamp* link = &chain[i];
        if (link->created == 0 || chain[i - 1].created == 0
            || link->created > chain[i - 1].created)
            return false;
        if (link->process == holder->process && link->created == holder->created)
            return true;
    }
    return false;
}

LockStep DecideLockStep(const LockFacts* facts)
{
    // A file someone else may have made or linked is neither waited for
    // nor written: a plain user must not hold a privileged setup up.
    if (!facts->trusted)
        return LOCK_GO_WITHOUT;
    if (!facts->held)
        return LOCK_CLEAR_LEFTOVER;
    // A holder that is just writing its record is looked at again.
    if (!facts->recordRead)
        return facts->waited < facts->bound ? LOCK_WAIT : LOCK_ALREADY_RUNNING;
    if (facts->ancestor)
        return LOCK_NESTED;
    // The same package started twice: its first run removes the engine
    // this one would wait to start.
    if (facts->samePackage)
        return LOCK_ALREADY_RUNNING;
    return facts->waited < facts->bound ? LOCK_WAIT : LOCK_ALREADY_RUNNING;
}

LockStep DecideUnopenedStep(UnopenedLock why, unsigned long unopenedFor)
{
    if (why == UNOPENED_GONE)
        return LOCK_WAIT;
    if (why == UNOPENED_SHARING)
        return LOCK_GO_WITHOUT;
    return unopenedFor < UNOPENED_LOCK_BOUND ? LOCK_WAIT : LOCK_GO_WITHOUT;
}
