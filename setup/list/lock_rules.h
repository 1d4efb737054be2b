// The lock two setups take turns with, apart from the calls: what its file
// holds, whether its holder is one of this setup's ancestors, and whether
// to wait for it. Makes no system call, so it builds for the host as well.
#pragma once
#include "../system/file_identity.h"

// A process as the lock and the ancestry walk name it: its number, which
// the system hands out again once the process has ended, and its creation
// time (a FILETIME as one number), which tells the two apart.
struct ProcessStamp {
    unsigned long process;
    unsigned long long created;
};

// What the holder writes into the lock: who it is, which file it runs
// from, and the value of its handle to the lock, which a setup it started
// duplicates to hold the lock as long as its own engine runs.
struct LockRecord {
    ProcessStamp holder;
    FileId program;
    unsigned long long handle;
    bool handleKnown;  // false for a holder of the first form, which names none
};

// The record is a contract between builds made years apart, since a
// prerequisite's package carries its own setup. Little-endian:
//   0  "QSL" and a form character
//   4  the holder's process number (4 bytes)
//   8  its creation time (8)
//  16  the volume serial of the file it runs from (8)
//  24  that file's ID (16)
//  40  the value of the holder's handle to the lock (8), from form "2" on
// Form "1" ends at byte 40. Every later form starts with these 48 bytes
// and may add more behind them, which a reader ignores.
const unsigned LOCK_RECORD_SIZE = 48;
const unsigned FIRST_FORM_RECORD_SIZE = 40;
// How much of a lock a reader takes in: room for what later forms add.
const unsigned LOCK_READ_CAPACITY = 256;

// Writes the form this build writes, "QSL2", LOCK_RECORD_SIZE bytes.
void ComposeLockRecord(const LockRecord* record, unsigned char* bytes);
// Reads a record of any form: "QSL1" from 40 bytes on, "QSL2" and every
// later form from 48 bytes on. False for anything else: a lock that was
// just made and is not written yet, or a file that is no lock of ours.
bool ReadLockRecord(const unsigned char* bytes, unsigned count, LockRecord* record);

// chain[0] is this process, chain[1] its parent, and so on, as far as they
// could be read. The holder is an ancestor when it appears in the chain
// with its creation time, and every link up to it was created before its
// child: a parent created after its child is another process that got the
// number of one that had ended, and the chain breaks there. An unknown
// creation time (0) breaks it too.
bool IsHolderAncestor(const ProcessStamp* chain, unsigned count, const ProcessStamp* holder);

// How deep the ancestry walk goes: an engine, a prerequisite's setup and
// its engine, a few shells between.
const unsigned ANCESTRY_DEPTH = 16;

// What a setup that finds the lock taken knows.
struct LockFacts {
    bool trusted;      // the lock's file: one name, no link, made by an account setup trusts
    bool recordRead;   // a whole record could be read from it
    bool held;         // someone holds it open; a file nobody holds is a leftover
    bool ancestor;     // its holder is one of this setup's ancestors
    bool samePackage;  // its holder runs from this very setup's file
    unsigned long waited;  // milliseconds waited so far
    unsigned long bound;   // how long a trusted holder is waited for
};

enum LockStep {
    LOCK_WAIT,              // look again in a moment
    LOCK_GO_WITHOUT,        // an untrusted file: never waited for, never written
    LOCK_NESTED,            // started, through any number of steps, by the holder
    LOCK_CLEAR_LEFTOVER,    // a trusted file nobody holds: delete it, then take the lock
    LOCK_ALREADY_RUNNING,   // the same package, or the bound has passed: end with 1618
};

LockStep DecideLockStep(const LockFacts* facts);

// How long a lock that cannot be opened at all is looked at again: a
// holder's lock vanishes within moments of its end (delete pending while
// someone still reads it).
const unsigned long UNOPENED_LOCK_BOUND = 2000;

// Why the lock could not be opened, even to read it.
enum UnopenedLock {
    UNOPENED_SHARING,   // held without read sharing: no setup holds it so
    UNOPENED_REFUSED,   // denied, or delete pending: a holder going away, or a
                        // file someone denies to setup or keeps pending
    UNOPENED_GONE,      // it went meanwhile: take it anew
};

// What a setup does when the lock cannot be opened at all. Nobody can judge
// such a file, so it is no lock to wait for: a holder that is going away is
// waited out for a moment (unopenedFor, milliseconds since the first such
// look in a row, within UNOPENED_LOCK_BOUND); past that, and at once for a
// file held without read sharing, setup goes on without the lock, as for
// a file of an account it does not trust. A plain user may plant any of
// these in a temporary folder every user may write.
LockStep DecideUnopenedStep(UnopenedLock why, unsigned long unopenedFor);
