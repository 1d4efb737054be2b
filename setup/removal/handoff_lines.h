// The hand-off to the temporary copy that removes setup once it has ended:
// the run writes it, the copy reads it. Makes no system call, so it builds
// for the host as well.
#pragma once
#include "../../common/text.h"
#include "../limits.h"
#include "../system/file_identity.h"

// setup's file as the hand-off names it: its volume's serial and its
// 128-bit ID, byte by byte as they lie in memory, two hexadecimal digits a
// byte.
const unsigned IDENTITY_BYTES = sizeof(unsigned long long) + 16;
const unsigned IDENTITY_DIGITS = 2 * IDENTITY_BYTES;
const unsigned HANDOFF_COMMAND_CAPACITY = 512 + IDENTITY_DIGITS + 1;

// "<folder>Del<four hexadecimal digits>.tmp", the digits the number's lowest
// sixteen bits, as the system's own temporary names look. False when it does
// not fit.
bool ComposeCopyPath(Unit* path, unsigned capacity, const Unit* folder, unsigned number);

// Where setup moves its own running file when the copy cannot outlive
// setup's caller: beside the copy, "<folder>Del<digits>.tmp" becoming
// "<folder>Del<digits>-setup.tmp", so that the copy finds it by its own
// name. False for a copy path that does not end in ".tmp", or a moved path
// that does not fit.
bool ComposeMovedSetupPath(Unit* moved, unsigned capacity, const Unit* copyPath);

// What the copy is handed: the handles it inherits, by their values, and
// the path of the setup it removes.
struct HandOff {
    int processHandle;  // setup's process, to wait on
    int armedHandle;    // an event setup sets once its run has succeeded
    int fileHandle;     // the delete-on-close mark of the copy's own file
    int engineHandle;   // the engine's process, which may outlive a killed setup
    int lockHandle;     // the list lock, held until the engine has ended; 0: none
    FileId program;     // setup's file, read by setup from its own handle; zero: unknown
    Unit* programPath;  // cut in place out of the tail
};

// "\"<copy path>\" <process> <armed> <file> <engine> <lock> <identity>
// \"<program path>\"". The copy's path is quoted so that a temporary folder
// holding a blank still yields the first handle number as the copy's first
// argument. False when it does not fit.
bool ComposeHandOffCommand(Unit* command, unsigned capacity, const Unit* copyPath,
                           const HandOff* handOff);

// Reads "<process> <armed> <file> <engine> <lock> <identity> \"<program
// path>\"" and cuts the tail in place. False for anything else: a number
// that is no handle (only the lock may be 0), one handle in two roles, no
// single blank after each number, an identity of other than 48 hexadecimal
// digits, a missing quote, an empty path, a path without a backslash or one
// too long for a path buffer.
bool ReadHandOffTail(Unit* tail, HandOff* handOff);
