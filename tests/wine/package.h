// Test packages: a folder with setup.exe and the stand-in engine as run.exe.
#pragma once
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include "bench.h"

// C:\<case>\<program folder>\ with setup.exe and run.exe, a temporary folder
// of the case's own, and the file the engine records its command line in.
struct Package {
    std::string root;
    std::string folder;
    std::string temp;
    std::string record;
};

Package MakePackage(const std::string& name, const std::string& programFolder = "Apps\\Tool",
                    const std::string& tempFolder = "tmp");

// A delete list's text with every "{data}" replaced by the given folder.
std::string Fill(std::string list, const std::string& data);

// The delete list the engine leaves in the temporary folder.
void GiveEngineList(Launch& launch, const Package& package, const std::string& list);

// setup started by its quoted full path from the case's root folder, with the
// case's temporary folder and the engine told its exit code.
Launch StartSetup(const Package& package, const std::string& tail, const std::string& exitCode = "0");

// What the engine records: its command line as an ANSI program and as a
// Unicode program reads it, and its current folder.
std::string Record(const std::string& cmdline, const std::string& cwd);

std::set<std::string> Entries(std::initializer_list<std::string> names);
// Whether done() comes true within 15 seconds, asked every 50 ms.
bool WaitFor(const std::function<bool()>& done);

// Runs setup and expects what a user sees after a clean run: no box, exit
// code 0, the engine started with the given command line from the
// package's folder, and nothing left of the package but the list's source,
// the record and the emptied temporary folder.
void ExpectCleanRun(const Package& package, const Launch& launch, const std::string& engineCommand);

// Starts holding a file, without delete sharing, the moment another path
// is gone, and returns at once.
void HoldFileOnceGone(const std::string& path, const std::string& trigger, int milliseconds);

// Keeps a file open, from a process of its own, for the given time, without
// delete sharing (a lock) or with it (an indexer); returns once the file is
// held.
// deletePending (with deleteSharing): the file is deleted by its name once
// held, and its name stays "delete pending" until the hold ends, or, with
// throughHandle, marked for deletion through the holder's handle.
// noSharing: held with no sharing at all, as nobody but its holder may
// even read it (deletePending then marks it through that handle).
void HoldFile(const std::string& path, int milliseconds, bool deleteSharing = false,
              bool deletePending = false, bool noSharing = false, bool throughHandle = false);

// Puts a recorder in place of the system's command processor for the life
// of this record: it appends its command line, folder and own path to the
// launch's engine record. Wine runs its built-in processor unless told to
// load the file, so the launch is told.
struct RecordingCommandProcessor {
    // program: the system program the recorder stands in for.
    explicit RecordingCommandProcessor(Launch& launch, const std::string& program = "cmd.exe");
    ~RecordingCommandProcessor();
    fs::path processor, saved;
};

// What the recorder writes when the removal copy hands its file on.
std::string ProcessorRecord(const Package& package);

// The account's own folder of that name in this prefix (Downloads, Desktop,
// ...), as a real, empty folder; returns its Windows path. A fresh prefix
// has these as links into the home folder of whoever runs Wine: the link
// itself goes, never what it points to.
std::string AccountFolder(const std::string& name);

// What the user sees when the engine reports a failure.
inline const Box FAILED_BOX = {"Setup Failure", "Setup is not successful", "OK", "none"};
