/*
 * Builds test packages for setup runs under Wine and checks what they leave behind. MakePackage
 * lays out a fresh case folder holding setup.exe and the engine copied as run.exe. StartSetup
 * turns that into a Launch, and GiveEngineList and RecordingCommandProcessor add to its
 * environment before RunProgram runs it. Record and ProcessorRecord build the exact text the
 * engine and the recorder append to the record file, which ExpectCleanRun compares after the run.
 * HoldFile and HoldFileOnceGone start a background engine that keeps a file open, so deletes meet
 * a locked file.
 */
#include "package.h"
#include <gtest/gtest.h>
#include <chrono>
#include <thread>

Package MakePackage(const std::string& name, const std::string& programFolder,
                    const std::string& tempFolder)
{
    Package package;
    package.root = FreshFolder(name);
    package.folder = programFolder.empty() ? package.root : package.root + "\\" + programFolder;
    package.temp = package.root + "\\" + tempFolder;
    package.record = package.root + "\\record.txt";
    fs::create_directories(HostPath(package.folder));
    fs::create_directories(HostPath(package.temp));
    fs::copy_file(HostPath("C:\\bench\\setup.exe"), HostPath(package.folder + "\\setup.exe"));
    fs::copy_file(HostPath("C:\\bench\\engine.exe"), HostPath(package.folder + "\\run.exe"));
    return package;
}

std::string Fill(std::string list, const std::string& data)
{
    // Six is the length of "{data}"; for example, Fill("{data}\\a.txt", "C:\\x") gives
    // "C:\\x\\a.txt".
    for (size_t at; (at = list.find("{data}")) != std::string::npos;)
        list.replace(at, 6, data);
    return list;
}

void GiveEngineList(Launch& launch, const Package& package, const std::string& list)
{
    WriteFile(HostPath(package.root + "\\list.txt"), list);
    launch.env.push_back({"ENGINE_LIST_FROM", package.root + "\\list.txt"});
}

Launch StartSetup(const Package& package, const std::string& tail, const std::string& exitCode)
{
    Launch launch;
    launch.app = package.folder + "\\setup.exe";
    launch.cmdline = "\"" + launch.app + "\"" + (tail.empty() ? "" : " " + tail);
    launch.cwd = package.root;  // started from somewhere else than its folder
    launch.tree = true;
    // TMP and TEMP both name the case's own temporary folder, so whatever setup writes there stays
    // under the root and shows in ListTree.
    launch.env = {{"TMP", package.temp}, {"TEMP", package.temp},
                  {"ENGINE_RECORD", package.record}, {"ENGINE_EXIT", exitCode}};
    return launch;
}

std::string Record(const std::string& cmdline, const std::string& cwd)
{
    return "cmdline=" + Escape(Ansi(cmdline)) + "\nwcmdline=" + Escape(cmdline) + "\ncwd="
        + Escape(cwd) + "\n";
}

bool WaitFor(const std::function<bool()>& done)
{
    // 300 rounds of 50 ms make the 15-second bound; done() is asked once more after the loop, so
    // the last sleep still counts.
    for (int i = 0; i < 300 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return done();
}

std::set<std::string> Entries(std::initializer_list<std::string> names)
{
    return std::set<std::string>(names);
}


std::string AccountFolder(const std::string& name)
{
    std::string account;
    // The account is the last entry other than Public that the iterator yields.
    for (const auto& entry : fs::directory_iterator(HostPath("C:\\users")))
        if (entry.path().filename() != "Public")
            account = entry.path().filename().string();
    std::string folder = "C:\\users\\" + account + "\\" + name;
    fs::path host = HostPath(folder);
    // A link is removed alone, so its target's content stays; a real folder goes with its content,
    // and an empty folder is then made in its place.
    if (fs::is_symlink(host))
        fs::remove(host);
    else
        fs::remove_all(host);
    fs::create_directory(host);
    return folder;
}

void HoldFile(const std::string& path, int milliseconds, bool deleteSharing, bool deletePending,
              bool noSharing, bool throughHandle)
{
    Launch holder{"C:\\bench\\engine.exe", "engine.exe"};
    holder.env = {{"ENGINE_HOLD", path}, {"ENGINE_HOLD_MS", std::to_string(milliseconds)}};
    if (deleteSharing || noSharing)
        holder.env.push_back({"ENGINE_HOLD_SHARING", noSharing ? "none" : "delete"});
    if (deletePending)
        holder.env.push_back({"ENGINE_HOLD_DELETE", throughHandle ? "handle" : "1"});
    StartInBackground(holder);
    // The holder creates path + ".held" once it holds the file; the wait allows 200 × 50 ms = 10
    // s, and the marker is removed so that listings don't show it.
    fs::path marker = HostPath(path + ".held");
    for (int i = 0; i < 200 && !fs::exists(marker); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::exists(marker)) << path;
    fs::remove(marker);
}

void HoldFileOnceGone(const std::string& path, const std::string& trigger, int milliseconds)
{
    Launch holder{"C:\\bench\\engine.exe", "engine.exe"};
    holder.env = {{"ENGINE_HOLD", path}, {"ENGINE_HOLD_MS", std::to_string(milliseconds)},
                  {"ENGINE_HOLD_AFTER", trigger}};
    StartInBackground(holder);
}

RecordingCommandProcessor::RecordingCommandProcessor(Launch& launch, const std::string& program)
    : processor(HostPath("C:\\windows\\system32\\" + program))
{
    // The system file is renamed aside, and the destructor puts it back after removing the
    // recorder that took its name.
    saved = processor;
    saved += ".saved";
    fs::rename(processor, saved);
    fs::copy_file(HostPath("C:\\bench\\engine.exe"), processor);
    launch.env.push_back({"ENGINE_RECORD_MODULE", "1"});
    // "=n" makes Wine load the file on disk instead of its built-in program.
    launch.dllOverrides = program + "=n";
}

RecordingCommandProcessor::~RecordingCommandProcessor()
{
    fs::remove(processor);
    fs::rename(saved, processor);
}

std::string ProcessorRecord(const Package& package)
{
    // The recorder runs as "cmd.exe /d /c exit" from the case's temporary folder, followed by a
    // module line naming the system's cmd.exe.
    return Record("cmd.exe /d /c exit", package.temp) + "module="
        + Escape("C:\\windows\\system32\\cmd.exe") + "\n";
}

void ExpectCleanRun(const Package& package, const Launch& launch, const std::string& engineCommand)
{
    Outcome outcome = RunProgram(launch);
    EXPECT_TRUE(outcome.boxes.empty()) << outcome.output;
    EXPECT_EQ(0, outcome.exitCode);
    EXPECT_EQ(Record(engineCommand, package.folder), ReadFile(HostPath(package.record)));
    // The program folder and Apps must be gone, and the temporary folder emptied.
    EXPECT_EQ(Entries({"list.txt", "record.txt", "tmp/"}), ListTree(HostPath(package.root)));
}
