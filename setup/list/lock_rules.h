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
};

// "QSL2", the holder's number and creation time, the volume serial, the
// file ID and the handle's value, little-endian: 48 bytes.
const unsigned LOCK_RECORD_SIZE = 48;

void ComposeLockRecord(const LockRecord* record, unsigned char* bytes);
// False for anything but a whole record: a lock that was just made and is
// not written yet, or a file that is no lock of ours.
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

// What a setup does when the lock cannot be opened at all (a holder's lock
// about to vanish, delete pending): it looks again until the wait's bound,
// counted in time from its first look, has passed, then ends with 1618. It
// never goes on without the lock because time passed.
LockStep DecideVanishingStep(unsigned long waited, unsigned long bound);
