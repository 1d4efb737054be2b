// The Wine test bench: a headless prefix of this binary's own, a warm
// server, and the Windows helpers that start programs and read their boxes.
#pragma once
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

struct Box {
    std::string caption;
    std::string text;
    std::string buttons;  // e.g. "OK"
    std::string icon;     // "icon" or "none"
    // "left-to-right", or how the box is laid out for a language read right
    // to left ("rtl-reading", "right", "mirrored", as many as apply); the
    // boxes a case expects compare without it, unless they name it.
    std::string reading = "";
    bool operator==(const Box& other) const
    {
        return caption == other.caption && text == other.text && buttons == other.buttons
            && icon == other.icon
            && (reading.empty() || other.reading.empty() || reading == other.reading);
    }
};
std::ostream& operator<<(std::ostream& out, const Box& box);

struct Launch {
    std::string app;      // application name; empty: taken from the command line
    std::string cmdline;  // exact command line the program receives
    std::string cwd;      // current folder; empty: the launcher's
    int show = -1;        // wShowWindow with STARTF_USESHOWWINDOW, or none
    bool tree = false;    // wait for every process the program starts
    std::vector<std::pair<std::string, std::string>> env;
    std::string locale;   // the Unix locale Wine takes the code page from; empty: C.UTF-8
    std::string dllOverrides;  // added to Wine's load-order overrides, e.g. "cmd.exe=n"
    std::string desktop;  // "station\\desktop" for the start-up record; made hidden if new
    bool lend = false;    // "{handle}", "{armed}", "{file}", "{engine}" in cmdline: inheritable handles
                          // to the launcher (not to be waited on), a set event, a file
    bool pipe = false;    // standard output and error are a pipe the launcher reads to its end
    bool killJob = false; // in a job that kills on close and allows breakaway, closed
                          // as soon as the program ends
    bool jobHoldsAll = false;  // with killJob: the job lets no process leave it
    std::string wineDebug;  // Wine's debug channels for this launch, e.g. "err+eventlog"
    bool press = true;    // press OK on each box; false: leave it open
    int timeoutMs = 0;    // the launcher ends the program's tree after so long; 0: its default
};

struct Outcome {
    std::vector<Box> boxes;
    long exitCode = -1;
    bool timedOut = false;
    double endedAfter = -1;  // milliseconds from the start until the program ended
    double pipeEndedAfter = -1;  // milliseconds from the start until its output pipe ended
    std::string output;  // what the launcher printed
};

// Text as the helpers write it: bytes below 0x20, above 0x7E and the
// backslash as \xNN. All texts of the bench are UTF-8.
std::string Escape(const std::string& text);

// What a program that reads the ANSI code page 1252 sees of a UTF-8 text:
// letters the code page lacks become '?'.
std::string Ansi(const std::string& utf8);

// Windows path <-> path of the same file on this machine.
fs::path HostPath(const std::string& windowsPath);

// The built programs and helpers inside the prefix.
const std::string& BenchFolder();  // "C:\\bench"

Outcome RunProgram(const Launch& launch);

// Starts a program and does not wait for it.
void StartInBackground(const Launch& launch);

// Every file and folder below root, as paths relative to it.
std::set<std::string> ListTree(const fs::path& root);

// A test's own scratch folder C:\<name>, emptied first.
std::string FreshFolder(const std::string& name);

// Writes bytes to a file, making its folders.
void WriteFile(const fs::path& path, const std::string& bytes);
std::string ReadFile(const fs::path& path);

// Makes a drive letter of the test's own that shows a folder of this machine.
fs::path MapDrive(char letter, const std::string& name);

// Stops this prefix's server and warms it again. Wine's device manager
// reads the drives when the server starts: a drive linked later reports no
// volume serial until then, where Windows always has one.
void RestartServer();

// Runs a host command line through the shell with the bench's environment.
int Shell(const std::string& command);
