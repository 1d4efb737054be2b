// Whole install and uninstall runs: the engine's command line and folder,
// failure boxes, the delete list and setup's removal of itself.
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <thread>
#include "bench.h"
#include "package.h"

namespace {

struct CommandCase {
    const char* name;
    std::string tail;
    std::string engineCommand;
};

class EngineCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(EngineCommand, RunsTheEngineFromSetupsFolderThenRemovesEverything)
{
    Package package = MakePackage(GetParam().name);
    Launch launch = StartSetup(package, GetParam().tail);
    GiveEngineList(launch, package, package.folder + "\\run.exe\n");
    Outcome outcome = RunProgram(launch);
    ASSERT_FALSE(outcome.timedOut) << outcome.output;
    EXPECT_TRUE(outcome.boxes.empty()) << outcome.output;
    EXPECT_EQ(0, outcome.exitCode);
    EXPECT_EQ(Record(GetParam().engineCommand, package.folder), ReadFile(HostPath(package.record)));
    // setup.exe, the engine, Tool and its emptied parent Apps are gone; so
    // are the delete list and the temporary copy.
    EXPECT_EQ(Entries({"list.txt", "record.txt", "tmp/"}), ListTree(HostPath(package.root)));
}

const CommandCase COMMAND_CASES[] = {
    {"install_plain", "", "run.exe --install "},
    {"install_plus", "+", "run.exe --install "},
    {"install_with_arguments", "+abc \"C:\\x y\"", "run.exe --install abc \"C:\\x y\""},
    {"uninstall", "-", "run.exe --uninstall"},
    {"uninstall_drops_rest", "-abc", "run.exe --uninstall"},
    // As deployment tools and PowerShell quote an argument.
    {"quoted_install", "\"+/quiet\"", "run.exe --install /quiet"},
    {"quoted_uninstall", "\"-\"", "run.exe --uninstall"},
    {"quoted_empty", "\"\"", "run.exe --install "},
    {"quoted_then_a_switch", "\"+/D=C:\\Other dir\" /S", "run.exe --install /D=C:\\Other dir /S"},
};

INSTANTIATE_TEST_SUITE_P(Runs, EngineCommand, ::testing::ValuesIn(COMMAND_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
    const char* name;
    std::string exitCode;  // empty: no engine at all
    Box box;
    long setupExitCode;
};

class EngineFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(EngineFailure, IsReportedAndRemovesNothing)
{
    Package package = MakePackage(GetParam().name);
    if (GetParam().exitCode.empty())
        fs::remove(HostPath(package.folder + "\\run.exe"));
    Launch launch = StartSetup(package, "", GetParam().exitCode);
    GiveEngineList(launch, package, package.root + "\\data.txt\n");
    WriteFile(HostPath(package.root + "\\data.txt"), "user data");
    std::set<std::string> before = ListTree(HostPath(package.root));
    // A list from an earlier run is removed before the engine starts; the
    // list an engine that failed wrote stays where it is, unread.
    WriteFile(HostPath(package.temp + "\\quarn_install_delete_list.txt"), package.root + "\\data.txt\n");
    if (!GetParam().exitCode.empty())
        before.insert("tmp/quarn_install_delete_list.txt");
    Outcome outcome = RunProgram(launch);
    ASSERT_FALSE(outcome.timedOut) << outcome.output;
    EXPECT_EQ(std::vector<Box>{GetParam().box}, outcome.boxes) << outcome.output;
    EXPECT_EQ(GetParam().setupExitCode, outcome.exitCode);
    std::set<std::string> after = ListTree(HostPath(package.root));
    after.erase("record.txt");
    EXPECT_EQ(before, after);
}

const FailureCase FAILURE_CASES[] = {
    {"exit_1", "1", FAILED_BOX, 1},
    {"exit_2", "2", FAILED_BOX, 1},
    {"exit_3", "3", FAILED_BOX, 1},
    {"exit_minus_1", "0xFFFFFFFF", FAILED_BOX, 1},
    {"exit_1603", "1603", FAILED_BOX, 1},
    // Another installation runs (msiexec's answer): deployment tools retry.
    {"exit_1618", "1618", FAILED_BOX, 1618},
    {"engine_missing", "", {"Setup Failure", "LastError(00000002)\r\nFile not found.", "OK", "none"}, 1},
};

INSTANTIATE_TEST_SUITE_P(Runs, EngineFailure, ::testing::ValuesIn(FAILURE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

class RebootCode : public ::testing::TestWithParam<std::string> {};

// An engine that installed the product and asks for a restart: deployment
// tools read these codes as success with a restart, so setup passes the
// code on and cleans up as after 0.
TEST_P(RebootCode, IsASuccessThatSetupPassesOn)
{
    Package package = MakePackage("reboot_" + GetParam());
    Launch launch = StartSetup(package, "", GetParam());
    GiveEngineList(launch, package, package.folder + "\\run.exe\n");
    Outcome outcome = RunProgram(launch);
    EXPECT_TRUE(outcome.boxes.empty()) << outcome.output;
    EXPECT_EQ(std::stol(GetParam()), outcome.exitCode);
    EXPECT_EQ(Entries({"list.txt", "record.txt", "tmp/"}), ListTree(HostPath(package.root)));
}

INSTANTIATE_TEST_SUITE_P(Runs, RebootCode, ::testing::Values("3010", "1641"));

// Windows tools end their lines with a carriage return and a line feed.
TEST(DeleteList, DeletesListedFilesWhateverTheirLineEnds)
{
    Package package = MakePackage("delete_list");
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"})
        WriteFile(HostPath(package.root + "\\data\\" + name), name);
    Launch launch = StartSetup(package, "");
    std::string data = package.root + "\\data\\";
    GiveEngineList(launch, package,
                   data + "a.txt\n\n" + data + "c.txt\r\n" + std::string("\0", 1) + data
                       + "d.txt\n" + package.folder + "\\run.exe\n" + data + "b.txt");
    Outcome outcome = RunProgram(launch);
    EXPECT_EQ(0, outcome.exitCode) << outcome.output;
    EXPECT_EQ(Entries({"data/", "list.txt", "record.txt", "tmp/"}), ListTree(HostPath(package.root)));
}

TEST(SelfRemoval, KeepsAParentThatHoldsAnotherFolder)
{
    Package package = MakePackage("parent_kept");
    fs::create_directories(HostPath(package.root + "\\Apps\\Other"));
    Launch launch = StartSetup(package, "");
    GiveEngineList(launch, package, package.folder + "\\run.exe\n");
    Outcome outcome = RunProgram(launch);
    EXPECT_EQ(0, outcome.exitCode) << outcome.output;
    EXPECT_EQ(Entries({"Apps/", "Apps/Other/", "list.txt", "record.txt", "tmp/"}),
              ListTree(HostPath(package.root)));
}

TEST(SelfRemoval, KeepsAProgramFolderThatHoldsUserDataAndClearsEmptyFolderTrees)
{
    Package package = MakePackage("data_kept");
    WriteFile(HostPath(package.folder + "\\user.dat"), "mine");
    WriteFile(HostPath(package.folder + "\\kept\\deeper\\notes.txt"), "mine");
    fs::create_directories(HostPath(package.folder + "\\empty"));
    fs::create_directories(HostPath(package.folder + "\\nested\\inner\\innermost"));
    fs::create_directories(HostPath(package.folder + "\\kept\\deeper\\empty"));
    Launch launch = StartSetup(package, "");
    std::string log = FreshFolder("data_kept_log") + "\\setup.log";
    launch.env.push_back({"SETUP_LOG", log});
    GiveEngineList(launch, package, package.folder + "\\run.exe\n");
    Outcome outcome = RunProgram(launch);
    EXPECT_EQ(0, outcome.exitCode) << outcome.output;
    // A folder that holds a file stays, and so does every folder above it.
    EXPECT_EQ(Entries({"Apps/", "Apps/Tool/", "Apps/Tool/kept/", "Apps/Tool/kept/deeper/",
                       "Apps/Tool/kept/deeper/notes.txt", "Apps/Tool/user.dat", "list.txt",
                       "record.txt", "tmp/"}),
              ListTree(HostPath(package.root)));
    // The log names as removed exactly the folders that went.
    std::set<std::string> removed;
    std::string text = ReadFile(HostPath(log));
    const std::string said = "] empty folder removed: " + package.folder + "\\";
    for (size_t at = text.find(said); at != std::string::npos; at = text.find(said, at + 1))
        removed.insert(text.substr(at + said.size(), text.find('\r', at) - at - said.size()));
    EXPECT_EQ(Entries({"empty", "kept\\deeper\\empty", "nested", "nested\\inner",
                       "nested\\inner\\innermost"}),
              removed)
        << text;
}

// The sweep clears 24 levels of folders: a deeper chain stays, and the log
// says so where it stops; every other branch goes.
TEST(SelfRemoval, KeepsAChainDeeperThanItsBoundAndSaysWhere)
{
    Package package = MakePackage("deep_chain");
    std::string chain = package.folder;
    for (int level = 1; level <= 30; ++level)
        chain += "\\d";
    fs::create_directories(HostPath(chain));
    fs::create_directories(HostPath(package.folder + "\\d\\side\\empty"));
    Launch launch = StartSetup(package, "");
    std::string log = FreshFolder("deep_chain_log") + "\\setup.log";
    launch.env.push_back({"SETUP_LOG", log});
    GiveEngineList(launch, package, package.folder + "\\run.exe\n");
    EXPECT_EQ(0, RunProgram(launch).exitCode);
    std::string text = ReadFile(HostPath(log));
    std::string stop = package.folder;
    for (int level = 1; level <= 25; ++level)
        stop += "\\d";
    EXPECT_NE(std::string::npos,
              text.find("] folder kept, deeper than the 24 levels setup clears: " + stop + "\r\n"))
        << text;
    EXPECT_TRUE(fs::exists(HostPath(chain)));
    EXPECT_FALSE(fs::exists(HostPath(package.folder + "\\d\\side"))) << text;
}

TEST(SelfRemoval, WorksWithABlankInTheTemporaryFolder)
{
    Package package = MakePackage("blank_temp", "Apps\\Tool", "tmp dir");
    // Wine finds an unquoted program path with a blank by trying its
    // prefixes; a decoy where the cut path points makes a missing quote show.
    fs::copy_file(HostPath("C:\\bench\\engine.exe"), HostPath(package.root + "\\tmp.exe"));
    Launch launch = StartSetup(package, "");
    GiveEngineList(launch, package, package.folder + "\\run.exe\n");
    Outcome outcome = RunProgram(launch);
    EXPECT_EQ(0, outcome.exitCode) << outcome.output;
    EXPECT_EQ(Entries({"list.txt", "record.txt", "tmp dir/", "tmp.exe"}),
              ListTree(HostPath(package.root)));
}

TEST(SelfRemoval, StaysWhenTheTemporaryFolderIsTooLong)
{
    // A temporary folder of up to 230 characters leaves room for the delete
    // list's path and always for the hand-off, even with a 259-character
    // program path. Past that the list is not read and the hand-off of two
    // such paths exceeds the 511 characters it may hold: setup stays.
    std::string deep = "Apps\\" + std::string(120, 'd') + "\\" + std::string(100, 'e');
    std::string longTemp = std::string(110, 't') + "\\" + std::string(110, 'u');
    Package package = MakePackage("handoff_too_long", deep, longTemp);
    Launch launch = StartSetup(package, "");
    GiveEngineList(launch, package, package.folder + "\\run.exe\n");
    Outcome outcome = RunProgram(launch);
    EXPECT_TRUE(outcome.boxes.empty()) << outcome.output;
    EXPECT_EQ(0, outcome.exitCode);
    EXPECT_EQ(Entries({"run.exe", "setup.exe"}), ListTree(HostPath(package.folder)));
    // The engine's list stays unread; no temporary copy is left behind.
    EXPECT_EQ(Entries({"quarn_install_delete_list.txt"}), ListTree(HostPath(package.temp)));
}

// Windows keeps a running program's file when its delete-on-close handle
// closes (Wine does not), so the copy hands its inherited handle to the
// system's command processor as its last act. Here a recorder stands in for
// that processor, and a decoy waits where a bare name would be looked up.
TEST(SelfRemoval, HandsItsOwnFileToTheSystemCommandProcessor)
{
    Package package = MakePackage("command_processor");
    Launch launch = StartSetup(package, "");
    RecordingCommandProcessor recorder(launch);
    fs::copy_file(HostPath("C:\\bench\\engine.exe"), HostPath(package.temp + "\\cmd.exe"));
    GiveEngineList(launch, package, package.folder + "\\run.exe\n");
    Outcome outcome = RunProgram(launch);
    EXPECT_EQ(0, outcome.exitCode) << outcome.output;
    std::string engine = Record("run.exe --install ", package.folder) + "module="
        + Escape(package.folder + "\\run.exe") + "\n";
    EXPECT_EQ(engine + ProcessorRecord(package), ReadFile(HostPath(package.record)));
    // No copy is left; the recorder, being the stand-in engine with the
    // engine's settings, writes a delete list of its own.
    EXPECT_EQ(Entries({"cmd.exe", "quarn_install_delete_list.txt"}), ListTree(HostPath(package.temp)));
}

TEST(Arguments, TooLongForTheEngineAreRefusedBeforeItStarts)
{
    Package package = MakePackage("arguments_too_long");
    std::set<std::string> before = ListTree(HostPath(package.root));
    Outcome outcome = RunProgram(StartSetup(package, "+" + std::string(502, 'a')));
    const Box refused = {"Setup Failure", "The arguments are too long.", "OK",
                         "none"};
    EXPECT_EQ(std::vector<Box>{refused}, outcome.boxes);
    EXPECT_EQ(1, outcome.exitCode);
    EXPECT_EQ(before, ListTree(HostPath(package.root)));  // no record: the engine never ran

    Package fits = MakePackage("arguments_fit");
    Launch launch = StartSetup(fits, "+" + std::string(501, 'a'));
    GiveEngineList(launch, fits, fits.folder + "\\run.exe\n");
    outcome = RunProgram(launch);
    EXPECT_EQ(0, outcome.exitCode);
    EXPECT_EQ(Record("run.exe --install " + std::string(501, 'a'), fits.folder),
              ReadFile(HostPath(fits.record)));
}

TEST(Worker, TypedTailsThatAreNoHandOffDeleteNothing)
{
    Package package = MakePackage("typed_tails");
    WriteFile(HostPath(package.root + "\\Apps\\file"), "x");
    std::set<std::string> before = ListTree(HostPath(package.root));
    const std::string tails[] = {
        "/?", "/S", "/quiet", "12", "7", "12345678901234567890", "7 \"C:\\\"", "7 \"x\"",
        "7 \"" + package.folder + "\"",
        "7 \"" + package.folder + "\\setup.exe\"",
        "4 \"" + package.root + "\\Apps\\file\"",
        // Wraps to -1, the handle by which a process names itself: waiting
        // on it would never end.
        "4294967295 \"" + package.root + "\\Apps\\file\"",
        "7 \"" + std::string(32000, 'z') + "\"",
    };
    std::string log = FreshFolder("typed_tails_log") + "\\setup.log";
    for (const std::string& tail : tails) {
        Launch launch = StartSetup(package, tail);
        launch.env.push_back({"SETUP_LOG", log});
        Outcome outcome = RunProgram(launch);
        EXPECT_TRUE(outcome.boxes.empty()) << tail.substr(0, 60) << outcome.output;
        // ERROR_INVALID_PARAMETER: a tool that tries "setup /S" sees a failure.
        EXPECT_EQ(87, outcome.exitCode) << tail.substr(0, 60);
        EXPECT_EQ(before, ListTree(HostPath(package.root))) << tail.substr(0, 60);
        // The log says which argument it could not read.
        if (tail.size() < 100) {
            EXPECT_NE(std::string::npos,
                      ReadFile(HostPath(log)).find("no command and no hand-off, setup ends with 87 "
                                                   "(invalid parameter): " + tail + "\r\n"))
                << tail;
        }
    }
}

struct RootCase {
    const char* name;
    std::string programFolder;      // below the root of drive T:
    std::set<std::string> after;    // what the drive holds afterwards
};

class DriveRoot : public ::testing::TestWithParam<RootCase> {};

// The shell reads a bare "T:" as that drive's current folder, so offering a
// root would delete whatever lies there: roots are never offered.
TEST_P(DriveRoot, IsNeverOffered)
{
    const RootCase& c = GetParam();
    fs::path drive = MapDrive('t', c.name);
    std::string folder = "T:\\" + c.programFolder;
    fs::create_directories(HostPath(folder));
    fs::copy_file(HostPath("C:\\bench\\setup.exe"), HostPath(folder + "\\setup.exe"));
    fs::copy_file(HostPath("C:\\bench\\engine.exe"), HostPath(folder + "\\run.exe"));
    WriteFile(drive / "keep1.txt", "1");
    WriteFile(drive / "keep2.txt", "2");
    fs::create_directories(drive / "empty");
    std::string scratch = FreshFolder(std::string("root_") + c.name);
    Package package{scratch, folder, scratch + "\\tmp", scratch + "\\record.txt"};
    fs::create_directories(HostPath(package.temp));
    Launch launch = StartSetup(package, "");
    // Started from another folder of the same drive: a bare "T:" would be
    // that folder, not the root.
    launch.cwd = "T:\\empty";
    launch.env.push_back({"SETUP_LOG", scratch + "\\setup.log"});
    // Only a program folder of its own has the engine removed with it.
    GiveEngineList(launch, package, c.programFolder.empty() ? "" : folder + "\\run.exe\n");
    Outcome outcome = RunProgram(launch);
    EXPECT_TRUE(outcome.boxes.empty()) << outcome.output;
    EXPECT_EQ(0, outcome.exitCode);
    EXPECT_EQ(Record("run.exe --install ", c.programFolder.empty() ? "T:\\" : folder),
              ReadFile(HostPath(package.record)));
    EXPECT_EQ(c.after, ListTree(drive)) << ReadFile(HostPath(scratch + "\\setup.log"));
}

const RootCase ROOT_CASES[] = {
    {"in_the_root", "", {"empty/", "keep1.txt", "keep2.txt", "run.exe"}},
    {"below_the_root", "Tool", {"empty/", "keep1.txt", "keep2.txt"}},
};

INSTANTIATE_TEST_SUITE_P(Runs, DriveRoot, ::testing::ValuesIn(ROOT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SelfRemoval, FindsTheParentOfAFolderNamedInADoubleByteCodePage)
{
    // In code page 932 the second byte of "ソ" (0x83 0x5C) is a backslash:
    // a byte-wise scan back from "...\\Apps\\ソ" stops inside the name.
    Package package = MakePackage("double_byte", "Apps\\ソ");
    Launch launch = StartSetup(package, "");
    launch.locale = "ja_JP.UTF-8";
    // The list is text of the ANSI code page, 932 here.
    GiveEngineList(launch, package, package.root + "\\Apps\\\x83\x5c\\run.exe\n");
    ExpectCleanRun(package, launch, "run.exe --install ");
}

// A log's lines without their time, by process, in the order written.
std::map<std::string, std::vector<std::string>> ReadLog(const std::string& path)
{
    std::map<std::string, std::vector<std::string>> lines;
    std::stringstream in(ReadFile(HostPath(path)));
    std::string line;
    while (std::getline(in, line)) {
        EXPECT_EQ('\r', line.back()) << line;
        line.pop_back();
        size_t open = line.find(" ["), close = line.find("] ");
        EXPECT_EQ(23u, open) << line;  // "2026-12-13 17:02:14.123"
        if (open == std::string::npos || close == std::string::npos)
            continue;
        lines[line.substr(open + 2, close - open - 2)].push_back(line.substr(close + 2));
    }
    return lines;
}

TEST(Log, SaysWhatBecameOfEachLineAndOfSetup)
{
    Package package = MakePackage("log");
    std::string data = package.root + "\\data\\";
    WriteFile(HostPath(data + "listed.txt"), "x");
    // Empty folders the engine leaves in the package's folder go with it.
    for (const char* empty : {"\\docs", "\\empty"})
        fs::create_directories(HostPath(package.folder + empty));
    Launch launch = StartSetup(package, "+/S");
    std::string log = package.root + "\\setup.log";
    launch.env.push_back({"SETUP_LOG", log});
    GiveEngineList(launch, package,
                   "\xef\xbb\xbf" + data + "listed.txt\r\n" + data + "missing.txt\r\n" + data
                       + "\xff\xfe.txt\r\n" + package.folder + "\\run.exe\r\n");
    Outcome outcome = RunProgram(launch);
    EXPECT_EQ(0, outcome.exitCode) << outcome.output;
    EXPECT_EQ(Entries({"data/", "list.txt", "record.txt", "setup.log", "tmp/"}),
              ListTree(HostPath(package.root)));
    auto lines = ReadLog(log);
    ASSERT_EQ(2u, lines.size()) << ReadFile(HostPath(log));
    std::vector<std::string> setup = lines.begin()->second, copy = lines.rbegin()->second;
    if (setup[0].find("setup.exe") == std::string::npos)
        std::swap(setup, copy);
    // An elevated setup and its copy (Wine 8 runs every process elevated,
    // Wine 10 does not) ask for redirection trust, and log the answer.
    for (auto* lines : {&setup, &copy})
        if (lines->size() > 2 && (*lines)[2].find("redirection trust ") == 0)
            lines->erase(lines->begin() + 2);
    ASSERT_EQ(26u, setup.size()) << ReadFile(HostPath(log));
    std::string list = package.temp + "\\quarn_install_delete_list.txt";
    std::string copyPath = setup[7].substr(std::string("removal copy: ").size());
    std::string movedPath = copyPath.substr(0, copyPath.size() - 4) + "-setup.tmp";
    EXPECT_EQ(package.temp + "\\Del", copyPath.substr(0, package.temp.size() + 4));
    const std::vector<std::string> expected = {
        "program: " + package.folder + "\\setup.exe",
        "command tail: +/S",
        "delete list folder: " + package.temp + "\\",
        "delete list lock taken: " + package.temp + "\\quarn_install_delete_list.lock",
        "engine command line: run.exe --install /S",
        "engine folder: " + package.folder + "\\",
        "engine started: directly",
        "removal copy: " + copyPath,
        "removal copy started",
        "engine exit code: 0",
        "delete list: " + list,
        "delete list: trusted",
        "delete list encoding: UTF-8",
        "deleted: " + data + "listed.txt",
        "not found: " + data + "missing.txt",
        "line skipped, no path in its encoding",
        "deleted: " + package.folder + "\\run.exe",
        "delete list deleted",
        "delete list lock released",
        // The launcher's job keeps its processes, as a test bench must, and
        // lets none leave, and Wine cannot tell its limits: setup takes
        // itself out of its package before it ends.
        "the caller's job kept the removal copy; setup leaves its package itself",
        "setup moved beside its removal copy: " + movedPath,
        "empty folder removed: " + package.folder + "\\docs",
        "empty folder removed: " + package.folder + "\\empty",
        "folder removed: " + package.folder,
        "folder removed: " + package.root + "\\Apps",
        "setup ends with exit code: 0",
    };
    // The system lists a folder's entries in an order of its own.
    if (setup[21] > setup[22])
        std::swap(setup[21], setup[22]);
    EXPECT_EQ(expected, setup);
    // The copy's: its tail is five handle numbers, the identity of setup's
    // file and setup's path.
    ASSERT_EQ(4u, copy.size()) << ReadFile(HostPath(log));
    std::string tail = "command tail: " + copy[1].substr(14, copy[1].find('"') - 14) + "\""
        + package.folder + "\\setup.exe\"";
    EXPECT_TRUE(std::regex_match(copy[1].substr(14, copy[1].find('"') - 14),
                                 std::regex("[0-9]+ [0-9]+ [0-9]+ [0-9]+ [0-9]+ [0-9a-f]{48} ")))
        << copy[1];
    const std::vector<std::string> copyExpected = {
        "program: " + copyPath,
        tail,
        "deleted: " + movedPath,
        "setup ends with exit code: 0",
    };
    EXPECT_EQ(copyExpected, copy);
}

// A log named relatively, as a package author tries it first: one file,
// beside where setup was started, holds setup's lines and its copy's.
// "-" and anything behind it is the removal: "setup -s", typed for
// "silent", uninstalls, and the log names what was dropped.
// A line setup cannot use says why: a path longer than a path may be, in
// either encoding, or bytes that are no text of the list's encoding.
TEST(Log, ASkippedLineSaysWhy)
{
    const std::string tooLong = "C:\\" + std::string(300, 'a') + ".txt";
    std::string wide = "\xff\xfe";  // UTF-16 LE: its mark, then each letter and a zero
    for (char letter : tooLong + "\r\n")
        wide += std::string(1, letter) + '\0';
    const struct { const char* name; std::string list; } cases[] = {
        {"utf8", "\xef\xbb\xbf" + tooLong + "\r\nC:\\\xff\xfe.txt\r\n"},
        {"utf16", wide},
    };
    for (const auto& c : cases) {
        Package package = MakePackage(std::string("skipped_") + c.name);
        Launch launch = StartSetup(package, "");
        std::string log = package.root + "\\setup.log";
        launch.env.push_back({"SETUP_LOG", log});
        GiveEngineList(launch, package, c.list);
        EXPECT_EQ(0, RunProgram(launch).exitCode) << c.name;
        std::string text = ReadFile(HostPath(log));
        size_t tooLongAt = text.find("] line skipped, longer than the 259 characters of a path");
        EXPECT_NE(std::string::npos, tooLongAt) << c.name << text;
        EXPECT_EQ(std::string(c.name) == "utf8",
                  text.find("] line skipped, no path in its encoding", tooLongAt)
                      != std::string::npos)
            << c.name << text;
    }
}

TEST(Log, NamesTheRestAnUninstallDropsAndSetupsExitCode)
{
    Package package = MakePackage("dash_rest");
    Launch launch = StartSetup(package, "-s");
    std::string log = package.root + "\\setup.log";
    launch.env.push_back({"SETUP_LOG", log});
    GiveEngineList(launch, package, package.folder + "\\run.exe\n");
    Outcome outcome = RunProgram(launch);
    EXPECT_EQ(0, outcome.exitCode) << outcome.output;
    EXPECT_EQ(Record("run.exe --uninstall", package.folder), ReadFile(HostPath(package.record)));
    std::string text = ReadFile(HostPath(log));
    EXPECT_NE(std::string::npos, text.find("] command: uninstall; '-s' not passed on\r\n")) << text;
    EXPECT_NE(std::string::npos, text.find("] setup ends with exit code: 0\r\n")) << text;
}

TEST(Log, ARelativeOrQuotedNameIsOneFile)
{
    for (std::string name : {std::string("pkg.log"), std::string("\"C:\\log_quoted\\q.log\"")}) {
        bool quoted = name[0] == '"';
        Package package = MakePackage(quoted ? "log_quoted" : "log_relative");
        Launch launch = StartSetup(package, "");
        launch.env.push_back({"SETUP_LOG", name});
        GiveEngineList(launch, package, package.folder + "\\run.exe\n");
        Outcome outcome = RunProgram(launch);
        EXPECT_EQ(0, outcome.exitCode) << outcome.output;
        std::string log = package.root + (quoted ? "\\q.log" : "\\pkg.log");
        EXPECT_EQ(Entries({"list.txt", log.substr(log.rfind('\\') + 1), "record.txt", "tmp/"}),
                  ListTree(HostPath(package.root)));
        auto lines = ReadLog(log);
        EXPECT_EQ(2u, lines.size()) << ReadFile(HostPath(log));
        EXPECT_NE(std::string::npos,
                  ReadFile(HostPath(log)).find("] folder removed: " + package.folder));
    }
}

// No Windows name holds a control character, but a list line may: its
// text is spelled out, so it cannot start a forged line of its own.
TEST(Log, WritesAControlCharacterInANameSpelledOut)
{
    Package package = MakePackage("log_control");
    Launch launch = StartSetup(package, "");
    std::string log = package.root + "\\setup.log";
    launch.env.push_back({"SETUP_LOG", log});
    GiveEngineList(launch, package,
                   package.root + "\\a\r2026-12-13 00:00:00.000 [1] deleted: C:\\forged\n");
    Outcome outcome = RunProgram(launch);
    EXPECT_EQ(0, outcome.exitCode) << outcome.output;
    std::string text = ReadFile(HostPath(log));
    EXPECT_NE(std::string::npos,
              text.find(": " + package.root + "\\a\\x0d2026-12-13 00:00:00.000 [1] deleted: C:\\forged\r\n"))
        << text;
    for (const auto& [process, lines] : ReadLog(log))
        for (const std::string& line : lines)
            EXPECT_NE(0u, line.find("deleted: C:\\forged")) << line;
}

// The process number of the setup whose log begins with its own program.
std::string SetupProcess(const std::map<std::string, std::vector<std::string>>& log,
                         const Package& package)
{
    for (const auto& [process, lines] : log)
        if (!lines.empty() && lines[0] == "program: " + package.folder + "\\setup.exe")
            return process;
    return "none";
}

// Two setups that share one log write many lines at the same moments:
// each line lands whole, never inside another's.
TEST(Log, LinesTwoSetupsWriteAtOnceStayWhole)
{
    std::string log = FreshFolder("log_shared") + "\\setup.log";
    const int LINES = 150;
    std::vector<Launch> launches;
    for (const char* name : {"log_first", "log_second"}) {
        Package package = MakePackage(name);
        std::string list;
        for (int i = 0; i < LINES; ++i)
            list += package.root + "\\missing " + std::to_string(i) + ".txt\n";
        Launch launch = StartSetup(package, "");
        launch.env.push_back({"SETUP_LOG", log});
        GiveEngineList(launch, package, list);
        launches.push_back(launch);
    }
    StartInBackground(launches[0]);
    Outcome outcome = RunProgram(launches[1]);
    EXPECT_EQ(0, outcome.exitCode) << outcome.output;
    auto count = [&](const std::string& what) {
        std::string text = ReadFile(HostPath(log));
        size_t found = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++found;
        return found;
    };
    // Each setup's copy ends its lines with its folder's fate.
    ASSERT_TRUE(WaitFor([&] { return count("] folder kept, not empty: ") == 2; }))
        << ReadFile(HostPath(log));
    EXPECT_EQ(2u * LINES, count("] not found: ")) << ReadFile(HostPath(log));
    // Every line begins with its time and ends with its CR LF.
    ReadLog(log);
}

struct OverlapCase {
    const char* name;
    std::string secondExit;
    // What the second setup's environment says; a marker of an earlier
    // round's lock exempted it from waiting.
    std::string marker;
    // How long a file the first engine lists is held once it has ended: the
    // first setup's list pass then lasts that long, and a lock let go
    // before that pass is done lets the second setup's engine find the
    // first's list still open, and its own list unwritten.
    int holdMs;
};

class TwoSetups : public ::testing::TestWithParam<OverlapCase> {};

// Two packages' setups share one temporary folder: the second starts while
// the first one's engine works on with its list written.
TEST_P(TwoSetups, NeverActOnEachOthersList)
{
    const OverlapCase& c = GetParam();
    Package first = MakePackage(std::string("overlap_first_") + c.name);
    Package second = MakePackage(std::string("overlap_second_") + c.name);
    std::string gate = FreshFolder(std::string("overlap_gate_") + c.name) + "\\go";
    Launch a = StartSetup(first, "");
    Launch b = StartSetup(second, "", c.secondExit);
    std::string held = first.root + "\\data\\held.txt";
    WriteFile(HostPath(held), "x");
    for (auto [launch, package] : {std::pair{&a, &first}, std::pair{&b, &second}}) {
        WriteFile(HostPath(package->root + "\\data\\listed.txt"), "x");
        GiveEngineList(*launch, *package,
                       package->folder + "\\run.exe\r\n" + package->root + "\\data\\listed.txt\r\n"
                           + (launch == &a ? held + "\r\n" : ""));
        launch->env.push_back({"SETUP_LOG", package->root + "\\setup.log"});
    }
    a.env.push_back({"ENGINE_PAUSE_FOR", gate});
    b.env[0].second = b.env[1].second = first.temp;  // its TMP and TEMP
    if (!c.marker.empty())
        b.env.push_back({"QUARN_SETUP_LIST_LOCK", c.marker});
    Outcome firstOutcome, secondOutcome;
    std::thread firstRun([&] { firstOutcome = RunProgram(a); });
    ASSERT_TRUE(WaitFor([&] { return fs::exists(HostPath(gate + ".ready")); }));
    std::thread secondRun([&] { secondOutcome = RunProgram(b); });
    bool waited = WaitFor([&] {
        return ReadFile(HostPath(second.root + "\\setup.log")).find("waiting for") != std::string::npos;
    });
    if (c.holdMs > 0)
        HoldFile(held, c.holdMs);
    WriteFile(HostPath(gate), "");
    firstRun.join();
    secondRun.join();
    EXPECT_TRUE(waited);
    // The first package as if alone.
    EXPECT_TRUE(firstOutcome.boxes.empty()) << firstOutcome.output;
    EXPECT_EQ(0, firstOutcome.exitCode);
    // The failed engine's list stays unread in the shared temporary folder.
    std::set<std::string> firstLeft = Entries({"data/", "list.txt", "record.txt", "setup.log", "tmp/"});
    if (c.secondExit != "0")
        firstLeft.insert("tmp/quarn_install_delete_list.txt");
    EXPECT_EQ(firstLeft, ListTree(HostPath(first.root)));
    // The second: all stays after a failure, all goes after a success.
    if (c.secondExit == "0") {
        EXPECT_TRUE(secondOutcome.boxes.empty()) << secondOutcome.output;
        EXPECT_EQ(0, secondOutcome.exitCode);
        EXPECT_EQ(Entries({"data/", "list.txt", "record.txt", "setup.log", "tmp/"}),
                  ListTree(HostPath(second.root)));
    } else {
        EXPECT_EQ(std::vector<Box>{FAILED_BOX}, secondOutcome.boxes) << secondOutcome.output;
        EXPECT_EQ(1, secondOutcome.exitCode);
        EXPECT_EQ(Entries({"Apps/", "Apps/Tool/", "Apps/Tool/run.exe", "Apps/Tool/setup.exe",
                           "data/", "data/listed.txt", "list.txt", "record.txt", "setup.log",
                           "tmp/"}),
                  ListTree(HostPath(second.root)));
    }
    // Who waited, for whom.
    auto firstLog = ReadLog(first.root + "\\setup.log");
    auto secondLog = ReadLog(second.root + "\\setup.log");
    std::string firstSetup = SetupProcess(firstLog, first);
    ASSERT_NE("none", firstSetup) << ReadFile(HostPath(first.root + "\\setup.log"));
    const auto& firstLines = firstLog[firstSetup];
    EXPECT_NE(firstLines.end(), std::find(firstLines.begin(), firstLines.end(),
                                          "delete list lock taken: " + first.temp
                                              + "\\quarn_install_delete_list.lock"));
    const auto& secondLines = secondLog[SetupProcess(secondLog, second)];
    EXPECT_NE(secondLines.end(),
              std::find(secondLines.begin(), secondLines.end(),
                        "waiting for the delete list lock, held by: process " + firstSetup
                            + ", still running"))
        << ReadFile(HostPath(second.root + "\\setup.log"));
}

const OverlapCase OVERLAP_CASES[] = {
    {"second_fails", "5", "", 0},
    {"both_succeed", "0", "", 0},
    {"second_carries_a_stale_marker", "0", "4242", 0},
    {"first_pass_is_slow", "0", "", 1000},
};

INSTANTIATE_TEST_SUITE_P(Lock, TwoSetups, ::testing::ValuesIn(OVERLAP_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// An engine that installs a prerequisite through that package's own setup,
// and waits for it: the inner setup must not wait for the outer one, and
// each package's list is honoured for that package alone.
struct NestedCase {
    const char* name;
    // Started as elevation starts it: in a fresh environment, the inner
    // setup knows the lock's holder from the chain of its parents alone.
    // (A scheduled task, WMI or a service would give it the system's
    // programs for parents: such a setup waits like any other package's.)
    bool fresh;
    // The outer engine writes its list before it starts the inner setup,
    // which sets that list aside while its own engine runs and puts it back.
    bool outerListFirst;
};

class NestedSetup : public ::testing::TestWithParam<NestedCase> {};

TEST_P(NestedSetup, FinishesAndBothPackagesAreRemoved)
{
    const NestedCase& c = GetParam();
    Package outer = MakePackage(std::string("nested_outer_") + c.name);
    Package inner = MakePackage(std::string("nested_inner_") + c.name);
    WriteFile(HostPath(outer.root + "\\data.txt"), "outer");
    WriteFile(HostPath(inner.root + "\\data.txt"), "inner");
    Launch launch = StartSetup(outer, "");
    GiveEngineList(launch, outer, outer.folder + "\\run.exe\r\n" + outer.root + "\\data.txt\r\n");
    WriteFile(HostPath(inner.root + "\\list.txt"),
              inner.folder + "\\run.exe\r\n" + inner.root + "\\data.txt\r\n");
    launch.env.push_back({"ENGINE_RUN", "\"" + inner.folder + "\\setup.exe\" +/S"});
    launch.env.push_back({"ENGINE_RUN_LIST_FROM", inner.root + "\\list.txt"});
    if (c.fresh)
        launch.env.push_back({"ENGINE_RUN_FRESH", "1"});
    if (c.outerListFirst)
        launch.env.push_back({"ENGINE_LIST_FIRST", "1"});
    Outcome outcome = RunProgram(launch);
    ASSERT_FALSE(outcome.timedOut) << outcome.output;
    EXPECT_TRUE(outcome.boxes.empty()) << outcome.output;
    EXPECT_EQ(0, outcome.exitCode);
    EXPECT_LT(outcome.endedAfter, 20000);
    EXPECT_EQ(Entries({"list.txt", "record.txt", "tmp/"}), ListTree(HostPath(outer.root)));
    EXPECT_EQ(Entries({"list.txt", "tmp/"}), ListTree(HostPath(inner.root)));
}

const NestedCase NESTED_CASES[] = {
    {"inherited_environment", false, false},
    {"fresh_environment_outer_list_first", true, true},
};

INSTANTIATE_TEST_SUITE_P(Prerequisite, NestedSetup, ::testing::ValuesIn(NESTED_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Packages are built years apart and a prerequisite carries its own setup:
// a setup nests under a holder of any build. The holder here is a stand-in
// that holds the lock with a record of another build's form and starts the
// prerequisite's setup; a record whose handle leads to another file is
// never taken for the lock.
struct HolderCase {
    const char* name;
    const char* form;
    const char* shareLine;
};

class HolderOfAnotherBuild : public ::testing::TestWithParam<HolderCase> {};

TEST_P(HolderOfAnotherBuild, NestsTheSetupItStarts)
{
    const HolderCase& c = GetParam();
    Package inner = MakePackage(std::string("holder_form_") + c.name);
    WriteFile(HostPath(inner.root + "\\data.txt"), "inner");
    WriteFile(HostPath(inner.root + "\\list.txt"),
              inner.folder + "\\run.exe\r\n" + inner.root + "\\data.txt\r\n");
    std::string log = inner.root + "\\setup.log";
    Launch holder{"C:\\bench\\engine.exe", "engine.exe"};
    holder.tree = true;
    holder.env = {{"TMP", inner.temp}, {"TEMP", inner.temp}, {"SETUP_LOG", log},
                  {"ENGINE_LOCK_FORM", c.form},
                  {"ENGINE_RUN", "\"" + inner.folder + "\\setup.exe\""},
                  {"ENGINE_RUN_LIST_FROM", inner.root + "\\list.txt"}};
    Outcome outcome = RunProgram(holder);
    ASSERT_FALSE(outcome.timedOut) << outcome.output;
    EXPECT_TRUE(outcome.boxes.empty()) << outcome.output;
    std::string text = ReadFile(HostPath(log));
    EXPECT_NE(std::string::npos, text.find("] delete list lock held by a setup that started this one"))
        << text;
    EXPECT_NE(std::string::npos, text.find(c.shareLine)) << text;
    EXPECT_NE(std::string::npos, text.find("] setup ends with exit code: 0")) << text;
    EXPECT_FALSE(fs::exists(HostPath(inner.root + "\\data.txt"))) << text;
    EXPECT_FALSE(fs::exists(HostPath(inner.folder))) << text;
}

const HolderCase HOLDER_CASES[] = {
    {"first", "1", "] delete list lock not shared: its holder is of an earlier build, which names "
                   "no handle"},
    {"handle_elsewhere", "2-elsewhere",
     "] delete list lock not shared: the handle its record names leads elsewhere"},
    {"this", "2", "] delete list lock shared for this setup's engine"},
    {"later_and_longer", "7", "] delete list lock shared for this setup's engine"},
};

INSTANTIATE_TEST_SUITE_P(Lock, HolderOfAnotherBuild, ::testing::ValuesIn(HOLDER_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A prerequisite whose engine fails leaves what it listed; the outer
// setup, whose engine wrote no list, must not honour the failed one's.
TEST(FailingNestedSetup, LeavesWhatItListed)
{
    Package outer = MakePackage("nested_failing_outer");
    Package inner = MakePackage("nested_failing_inner");
    WriteFile(HostPath(inner.root + "\\data.txt"), "inner");
    Launch launch = StartSetup(outer, "");
    WriteFile(HostPath(inner.root + "\\list.txt"), inner.root + "\\data.txt\r\n");
    launch.env.push_back({"ENGINE_RUN", "\"" + inner.folder + "\\setup.exe\""});
    launch.env.push_back({"ENGINE_RUN_LIST_FROM", inner.root + "\\list.txt"});
    launch.env.push_back({"ENGINE_RUN_EXIT", "5"});
    Outcome outcome = RunProgram(launch);
    ASSERT_FALSE(outcome.timedOut) << outcome.output;
    EXPECT_EQ(std::vector<Box>{FAILED_BOX}, outcome.boxes) << outcome.output;
    EXPECT_EQ(0, outcome.exitCode);
    EXPECT_EQ(Entries({"Apps/", "Apps/Tool/", "Apps/Tool/run.exe", "Apps/Tool/setup.exe",
                       "data.txt", "list.txt", "tmp/"}),
              ListTree(HostPath(inner.root)));
}

// A deployment tool that kills setup on a time-out leaves its engine
// running. The next package's setup must wait for that engine: the list it
// writes late is never taken for the next one's.
TEST(KilledSetup, KeepsOthersFromTheListItsEngineWritesLate)
{
    Package first = MakePackage("orphan_first");
    Package second = MakePackage("orphan_second");
    for (const Package* package : {&first, &second})
        WriteFile(HostPath(package->root + "\\data.txt"), "data");
    Launch a = StartSetup(first, "");
    GiveEngineList(a, first, first.folder + "\\run.exe\r\n" + first.root + "\\data.txt\r\n");
    a.env.push_back({"ENGINE_KILL_SETUP", "1"});
    a.env.push_back({"ENGINE_LIST_LAST", "1500"});
    a.env.push_back({"ENGINE_SEE_COPY", "1"});
    a.env.push_back({"SETUP_LOG", first.root + "\\setup.log"});
    a.tree = false;
    Launch b = StartSetup(second, "");
    GiveEngineList(b, second, second.folder + "\\run.exe\r\n" + second.root + "\\data.txt\r\n");
    b.env[0].second = b.env[1].second = first.temp;  // its TMP and TEMP
    b.env.push_back({"ENGINE_SLEEP_MS", "3000"});
    Outcome killed = RunProgram(a);
    ASSERT_FALSE(killed.timedOut) << killed.output;
    Outcome outcome = RunProgram(b);
    EXPECT_TRUE(outcome.boxes.empty()) << outcome.output;
    EXPECT_EQ(0, outcome.exitCode);
    // The second package is gone; nothing of the first went, its list
    // went unread.
    EXPECT_EQ(Entries({"list.txt", "record.txt", "tmp/"}), ListTree(HostPath(second.root)));
    EXPECT_EQ(Entries({"Apps/", "Apps/Tool/", "Apps/Tool/run.exe", "Apps/Tool/setup.exe",
                       "data.txt", "list.txt", "record.txt", "setup.log", "tmp/"}),
              ListTree(HostPath(first.root)))
        << ReadFile(HostPath(first.root + "\\setup.log"));
}

// The system's text for ERROR_INSTALL_ALREADY_RUNNING, as Wine has it.
const std::string ALREADY_RUNNING_TEXT = "Installation already running.";

// A double click too many: the second setup of the same package does not
// wait for the first to remove its engine, and says so in the system's
// words with the code deployment tools retry on.
TEST(SamePackage, StartedTwiceAtOnceInstallsOnce)
{
    Package package = MakePackage("started_twice");
    std::string gate = package.root + "\\go";
    Launch first = StartSetup(package, "");
    GiveEngineList(first, package, package.folder + "\\run.exe\r\n");
    first.env.push_back({"ENGINE_PAUSE_FOR", gate});
    Launch second = StartSetup(package, "");
    Outcome firstOutcome, secondOutcome;
    std::thread firstRun([&] { firstOutcome = RunProgram(first); });
    ASSERT_TRUE(WaitFor([&] { return fs::exists(HostPath(gate + ".ready")); }));
    secondOutcome = RunProgram(second);
    WriteFile(HostPath(gate), "");
    firstRun.join();
    EXPECT_TRUE(firstOutcome.boxes.empty()) << firstOutcome.output;
    EXPECT_EQ(0, firstOutcome.exitCode);
    EXPECT_EQ(1618, secondOutcome.exitCode) << secondOutcome.output;
    ASSERT_EQ(1u, secondOutcome.boxes.size()) << secondOutcome.output;
    EXPECT_EQ("Setup Failure", secondOutcome.boxes[0].caption);
    EXPECT_EQ(ALREADY_RUNNING_TEXT, secondOutcome.boxes[0].text);
    // One engine ran; the package is gone.
    EXPECT_EQ(Record("run.exe --install ", package.folder), ReadFile(HostPath(package.record)));
    EXPECT_EQ(Entries({"go", "go.ready", "list.txt", "record.txt", "tmp/"}),
              ListTree(HostPath(package.root)));
}

TEST(DeleteList, HeldForAMomentAfterTheEngineEndsIsStillHonoured)
{
    Package package = MakePackage("list_held_after_engine");
    Launch launch = StartSetup(package, "");
    GiveEngineList(launch, package, package.folder + "\\run.exe\r\n");
    launch.env.push_back({"ENGINE_HOLD_LIST_MS", "300"});
    ExpectCleanRun(package, launch, "run.exe --install ");
}

}  // namespace

// What a run that ended looks like in its log, and whether it holds a text.
bool LogHas(const std::string& log, const std::string& text)
{
    return ReadFile(HostPath(log)).find(text) != std::string::npos;
}

// A prerequisite's setup killed while its engine runs on: that engine
// still holds the lock, through the handle its setup's copy took of the
// outer setup's, so the next package's setup waits for it past the outer
// setup's end, and the list it writes late is never taken for the next
// one's.
TEST(KilledNestedSetup, ItsEngineKeepsTheLockPastTheOuterSetup)
{
    Package outer = MakePackage("nested_orphan_outer");
    Package inner = MakePackage("nested_orphan_inner");
    Package next = MakePackage("nested_orphan_next");
    for (const Package* package : {&outer, &inner, &next})
        WriteFile(HostPath(package->root + "\\data.txt"), "data");
    Launch a = StartSetup(outer, "");
    GiveEngineList(a, outer, outer.folder + "\\run.exe\r\n" + outer.root + "\\data.txt\r\n");
    WriteFile(HostPath(inner.root + "\\list.txt"),
              inner.folder + "\\run.exe\r\n" + inner.root + "\\data.txt\r\n");
    a.env.push_back({"ENGINE_RUN", "\"" + inner.folder + "\\setup.exe\" +/S"});
    a.env.push_back({"ENGINE_RUN_LIST_FROM", inner.root + "\\list.txt"});
    a.env.push_back({"ENGINE_RUN_SLEEP_MS", "500"});
    a.env.push_back({"ENGINE_RUN_KILL_SETUP", "1"});
    a.env.push_back({"ENGINE_RUN_LIST_LAST", "3000"});
    a.env.push_back({"SETUP_LOG", outer.root + "\\setup.log"});
    a.tree = false;
    Launch b = StartSetup(next, "");
    GiveEngineList(b, next, next.folder + "\\run.exe\r\n" + next.root + "\\data.txt\r\n");
    b.env[0].second = b.env[1].second = outer.temp;  // its TMP and TEMP
    b.env.push_back({"ENGINE_SLEEP_MS", "4000"});
    std::string log = next.root + "\\setup.log";
    b.env.push_back({"SETUP_LOG", log});
    // The orphan holds the launcher's output to its end: the outer setup is
    // known to have ended once its copy has removed its folder.
    StartInBackground(a);
    ASSERT_TRUE(WaitFor([&] { return !fs::exists(HostPath(outer.folder)); }))
        << ReadFile(HostPath(outer.root + "\\setup.log"));
    Outcome outcome = RunProgram(b);
    ASSERT_FALSE(outcome.timedOut) << outcome.output;
    EXPECT_EQ(0, outcome.exitCode);
    EXPECT_EQ(Entries({"list.txt", "record.txt", "setup.log", "tmp/"}),
              ListTree(HostPath(next.root)))
        << ReadFile(HostPath(log));
    EXPECT_TRUE(fs::exists(HostPath(inner.root + "\\data.txt")));
    EXPECT_TRUE(LogHas(log, "] waiting for the delete list lock, held by: process "))
        << ReadFile(HostPath(log)) << ReadFile(HostPath(outer.root + "\\setup.log"));
    EXPECT_TRUE(LogHas(log, ", ended; a process it started holds the lock"))
        << ReadFile(HostPath(log));
    EXPECT_TRUE(LogHas(log, "] milliseconds waited for the delete list lock: ")) << ReadFile(HostPath(log));
}

// Side lists that killed nested setups left behind are cleared by the next
// setup that takes the lock: none is ever put back under a later nested
// setup that got the same process number. Planted here for every number
// Wine hands out in such a run.
TEST(NestedSetup, NeverPutsBackASideListItDidNotSetAside)
{
    Package outer = MakePackage("side_list_outer");
    Package inner = MakePackage("side_list_inner");
    WriteFile(HostPath(outer.root + "\\victim.txt"), "another package's");
    for (int process = 4; process < 4096; process += 4)
        WriteFile(HostPath(outer.temp + "\\quarn_install_delete_list.txt." + std::to_string(process)),
                  outer.root + "\\victim.txt\r\n");
    Launch launch = StartSetup(outer, "");
    GiveEngineList(launch, outer, outer.folder + "\\run.exe\r\n");
    WriteFile(HostPath(inner.root + "\\list.txt"), inner.folder + "\\run.exe\r\n");
    launch.env.push_back({"ENGINE_RUN", "\"" + inner.folder + "\\setup.exe\" +/S"});
    launch.env.push_back({"ENGINE_RUN_LIST_FROM", inner.root + "\\list.txt"});
    launch.env.push_back({"ENGINE_LIST_FIRST", "1"});
    Outcome outcome = RunProgram(launch);
    ASSERT_FALSE(outcome.timedOut) << outcome.output;
    EXPECT_EQ(0, outcome.exitCode);
    EXPECT_TRUE(fs::exists(HostPath(outer.root + "\\victim.txt")));
    EXPECT_EQ(Entries({"list.txt", "record.txt", "tmp/", "victim.txt"}),
              ListTree(HostPath(outer.root)));
}

// The outer list goes back only while it is still the file set aside: a
// list naming another package's file, written elsewhere and renamed over
// the side list while the prerequisite runs, is never put back, and
// neither the outer package's nor the other package's files go.
TEST(NestedSetup, PutsBackOnlyTheVeryFileItSetAside)
{
    Package outer = MakePackage("side_list_swapped_outer");
    Package inner = MakePackage("side_list_swapped_inner");
    WriteFile(HostPath(outer.root + "\\victim.txt"), "another package's");
    WriteFile(HostPath(outer.root + "\\data.txt"), "outer");
    std::string swap = outer.root + "\\swap.txt";
    WriteFile(HostPath(swap), outer.root + "\\victim.txt\r\n");
    Launch launch = StartSetup(outer, "");
    std::string log = outer.root + "\\setup.log";
    launch.env.push_back({"SETUP_LOG", log});
    GiveEngineList(launch, outer, outer.root + "\\data.txt\r\n");
    WriteFile(HostPath(inner.root + "\\list.txt"), inner.folder + "\\run.exe\r\n");
    launch.env.push_back({"ENGINE_RUN", "\"" + inner.folder + "\\setup.exe\" +/S"});
    launch.env.push_back({"ENGINE_RUN_LIST_FROM", inner.root + "\\list.txt"});
    launch.env.push_back({"ENGINE_RUN_SWAP_SIDE_LIST", swap});
    launch.env.push_back({"ENGINE_LIST_FIRST", "1"});
    Outcome outcome = RunProgram(launch);
    ASSERT_FALSE(outcome.timedOut) << outcome.output;
    EXPECT_EQ(0, outcome.exitCode);
    std::string text = ReadFile(HostPath(log));
    EXPECT_NE(std::string::npos,
              text.find("] outer engine's delete list not put back, it is no longer the file set "
                        "aside"))
        << text;
    EXPECT_TRUE(fs::exists(HostPath(outer.root + "\\victim.txt"))) << text;
    EXPECT_TRUE(fs::exists(HostPath(outer.root + "\\data.txt"))) << text;
    EXPECT_FALSE(fs::exists(HostPath(swap))) << text;
}

struct LockPlant {
    const char* name;
    bool readOnlyFile;   // a leftover lock file that carries the read-only mark
    bool folder;         // an empty folder at the list's name
};

class PlantedInTemp : public ::testing::TestWithParam<LockPlant> {};

// What a user, or a run that ended badly, leaves in a temporary folder
// every account may write never stops an install: a read-only leftover
// lock is cleared through a handle that may clear its mark, and an empty
// folder at the list's name goes before the engine writes its list there.
TEST_P(PlantedInTemp, IsClearedAndTheRunGoesOn)
{
    const LockPlant& c = GetParam();
    Package package = MakePackage(std::string("planted_") + c.name);
    WriteFile(HostPath(package.root + "\\data.txt"), "data");
    fs::path lock = HostPath(package.temp + "\\quarn_install_delete_list.lock");
    if (c.readOnlyFile) {
        WriteFile(lock, "left behind");
        fs::permissions(lock, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    }
    if (c.folder)
        fs::create_directories(HostPath(package.temp + "\\quarn_install_delete_list.txt"));
    Launch launch = StartSetup(package, "");
    std::string log = package.root + "\\setup.log";
    launch.env.push_back({"SETUP_LOG", log});
    launch.timeoutMs = 15000;
    GiveEngineList(launch, package, package.folder + "\\run.exe\r\n" + package.root + "\\data.txt\r\n");
    Outcome outcome = RunProgram(launch);
    ASSERT_FALSE(outcome.timedOut) << ReadFile(HostPath(log)).substr(0, 3000);
    EXPECT_EQ(0, outcome.exitCode);
    EXPECT_EQ(Entries({"list.txt", "record.txt", "setup.log", "tmp/"}),
              ListTree(HostPath(package.root)))
        << ReadFile(HostPath(log));
    if (c.readOnlyFile) {
        EXPECT_TRUE(LogHas(log, "] delete list lock left behind deleted")) << ReadFile(HostPath(log));
    }
    if (c.folder) {
        EXPECT_TRUE(LogHas(log, "] empty folder at the delete list's name removed: "))
            << ReadFile(HostPath(log));
    }
}

const LockPlant LOCK_PLANTS[] = {
    {"read_only_lock", true, false},
    {"folder_at_the_list", false, true},
};

INSTANTIATE_TEST_SUITE_P(Temp, PlantedInTemp, ::testing::ValuesIn(LOCK_PLANTS),
                         [](const auto& info) { return std::string(info.param.name); });

// A lock that cannot be opened for a while (delete pending while someone
// holds it) cannot be judged: a holder going away is waited out for a
// moment, and past two seconds setup goes on without the lock, as it does
// for a file of an account it does not trust. Wine 8 refuses to open a
// file marked through a handle, as Windows refuses any delete pending
// file, but opens one deleted by its name and takes its delete once more:
// setup then waits it out all the same, rather than delete it again for as
// long as it is held (here three times the moment).
class LockDeletePending : public ::testing::TestWithParam<bool> {};

TEST_P(LockDeletePending, HoldsSetupUpAtMostAMoment)
{
    Package package = MakePackage("lock_pending");
    std::string lock = package.temp + "\\quarn_install_delete_list.lock";
    WriteFile(HostPath(lock), "another setup's");
    HoldFile(lock, 6000, true, true, false, GetParam());
    Launch launch = StartSetup(package, "");
    std::string log = package.root + "\\setup.log";
    launch.env.push_back({"SETUP_LOG", log});
    GiveEngineList(launch, package, package.folder + "\\run.exe\r\n");
    Outcome outcome = RunProgram(launch);
    ASSERT_FALSE(outcome.timedOut) << outcome.output;
    EXPECT_EQ(0, outcome.exitCode);
    std::string text = ReadFile(HostPath(log));
    EXPECT_FALSE(fs::exists(HostPath(package.folder))) << text;
    size_t cleared = text.find("] delete list lock left behind deleted");
    EXPECT_TRUE(cleared == std::string::npos
                || text.find("] delete list lock left behind deleted", cleared + 1)
                    == std::string::npos)
        << text;
    // Wine 10 takes a name whose delete is pending away at once, as Windows
    // 10 does a name it deletes while others hold the file: the lock is
    // then free at once.
    if (text.find("] delete list lock taken") != std::string::npos)
        return;
    EXPECT_NE(std::string::npos,
              text.find("] delete list lock cannot be opened still, nobody can judge it: going on "
                        "without it"))
        << text;
    std::smatch waited;
    ASSERT_TRUE(std::regex_search(text, waited,
                                  std::regex("milliseconds waited for the delete list lock: ([0-9]+)")))
        << text;
    EXPECT_GE(std::stoi(waited[1]), 1900) << text;
    EXPECT_LT(std::stoi(waited[1]), 4000) << text;
}

INSTANTIATE_TEST_SUITE_P(Held, LockDeletePending, ::testing::Values(false, true),
                         [](const auto& info) {
                             return std::string(info.param ? "marked_through_its_handle"
                                                           : "deleted_by_its_name");
                         });

// Another program that holds the log open for writing costs setup one
// short wait: then setup writes no log for the rest of its run, says so
// once in the event log, and installs as fast as without a log.
TEST(Log, AHeldLogCostsOneShortWait)
{
    // The same run with a log nobody holds, right before, is the measure:
    // a loaded machine slows both alike.
    Package unheld = MakePackage("log_unheld");
    Launch first = StartSetup(unheld, "");
    first.env.push_back({"SETUP_LOG", unheld.root + "\\setup.log"});
    GiveEngineList(first, unheld, unheld.folder + "\\run.exe\r\n");
    Outcome baseline = RunProgram(first);
    Package package = MakePackage("log_held");
    std::string log = package.root + "\\setup.log";
    WriteFile(HostPath(log), "");
    HoldFile(log, 5000);
    Launch launch = StartSetup(package, "");
    launch.env.push_back({"SETUP_LOG", log});
    launch.wineDebug = "+eventlog";
    GiveEngineList(launch, package, package.folder + "\\run.exe\r\n");
    Outcome outcome = RunProgram(launch);
    ASSERT_FALSE(outcome.timedOut) << outcome.output;
    EXPECT_EQ(0, outcome.exitCode);
    // Each of some twenty lines waiting a tenth of a second would take two.
    EXPECT_LT(outcome.endedAfter, baseline.endedAfter + 1000) << outcome.output;
    EXPECT_NE(std::string::npos, outcome.output.find("setup's log is held by another program"))
        << outcome.output;
    EXPECT_EQ(Entries({"list.txt", "record.txt", "setup.log", "tmp/"}),
              ListTree(HostPath(package.root)));
}

// Another program that keeps the log busy costs setup one wait of the
// log's bound: one that keeps it open and keeps it growing holds no line
// past the bound for other writers, counted from the line's first try, and
// one that shares the log but never gives the writers their turn holds no
// line longer. After that one wait setup writes no log for the rest of its
// run, rather than wait at every line, and its run ends as soon as without
// one.
TEST(Log, AProgramThatKeepsTheLogBusyCostsOneWait)
{
    const struct { const char* name; const char* keeping; } cases[] = {
        {"log_growing", "ENGINE_GROW"},
        {"log_turn_kept", "ENGINE_LOCK_LOG"},
    };
    for (const auto& c : cases) {
        Package package = MakePackage(c.name);
        std::string log = package.root + "\\setup.log";
        Launch keeper{"C:\\bench\\engine.exe", "engine.exe"};
        keeper.env = {{c.keeping, log}, {"ENGINE_GROW_MS", "12000"}};
        StartInBackground(keeper);
        ASSERT_TRUE(WaitFor([&] { return fs::exists(HostPath(log + ".held")); })) << c.name;
        Launch launch = StartSetup(package, "");
        launch.env.push_back({"SETUP_LOG", log});
        launch.wineDebug = "+eventlog";
        GiveEngineList(launch, package, package.folder + "\\run.exe\r\n");
        Outcome outcome = RunProgram(launch);
        ASSERT_FALSE(outcome.timedOut) << c.name << outcome.output.substr(0, 3000);
        EXPECT_EQ(0, outcome.exitCode) << c.name;
        EXPECT_LT(outcome.endedAfter, 4000) << c.name << outcome.output.substr(0, 3000);
        EXPECT_NE(std::string::npos, outcome.output.find("setup's log is held by another program"))
            << c.name << outcome.output.substr(0, 3000);
        EXPECT_FALSE(fs::exists(HostPath(package.folder))) << c.name;
    }
}

// A run held up by a box nobody answers leaves a trace: the box is in the
// log before it opens.
TEST(Log, NamesABoxBeforeItOpens)
{
    Package package = MakePackage("log_box_open");
    Launch launch = StartSetup(package, "", "3");
    std::string log = package.root + "\\setup.log";
    launch.env.push_back({"SETUP_LOG", log});
    launch.press = false;
    launch.timeoutMs = 4000;
    RunProgram(launch);
    std::string text = ReadFile(HostPath(log));
    EXPECT_NE(std::string::npos, text.find("] box shown: Setup is not successful\r\n")) << text;
    EXPECT_NE(std::string::npos, text.find("] box note: The engine run.exe ended with 3 (0x00000003).\r\n")) << text;
}

// The wait for another package's setup ends at its bound, counted from the
// first look: a build whose bound is 3 seconds ends with 1618 while the
// holder's engine still works, in the system's words.
TEST(LockWait, EndsAtItsBoundWithAlreadyRunning)
{
    Package holder = MakePackage("lock_bound_holder");
    Package waiter = MakePackage("lock_bound_waiter");
    fs::copy_file(HostPath("C:\\bench\\setup_short_wait.exe"),
                  HostPath(waiter.folder + "\\setup.exe"), fs::copy_options::overwrite_existing);
    Launch first = StartSetup(holder, "");
    GiveEngineList(first, holder, holder.folder + "\\run.exe\r\n");
    first.env.push_back({"ENGINE_SLEEP_MS", "9000"});
    Launch second = StartSetup(waiter, "");
    second.env[0].second = second.env[1].second = holder.temp;  // its TMP and TEMP
    std::string log = waiter.root + "\\setup.log";
    second.env.push_back({"SETUP_LOG", log});
    Outcome firstOutcome;
    std::thread firstRun([&] { firstOutcome = RunProgram(first); });
    ASSERT_TRUE(WaitFor([&] {
        return fs::exists(HostPath(holder.temp + "\\quarn_install_delete_list.lock"));
    }));
    Outcome outcome = RunProgram(second);
    firstRun.join();
    EXPECT_EQ(1618, outcome.exitCode) << ReadFile(HostPath(log));
    EXPECT_EQ((std::vector<Box>{{"Setup Failure", ALREADY_RUNNING_TEXT, "OK", "none"}}),
              outcome.boxes);
    EXPECT_LT(outcome.endedAfter, 7000);
    EXPECT_FALSE(fs::exists(HostPath(waiter.record)));
    EXPECT_EQ(0, firstOutcome.exitCode);
    std::smatch waited;
    std::string text = ReadFile(HostPath(log));
    ASSERT_TRUE(std::regex_search(text, waited,
                                  std::regex("milliseconds waited for the delete list lock: ([0-9]+)")))
        << text;
    EXPECT_GE(std::stoi(waited[1]), 3000) << text;
}

// A 64-bit engine's System32 is System32: a line that names a file there
// deletes that file, and its namesake in SysWOW64 stays.
TEST(DeleteList, A64BitEnginesSystem32IsNotMapped)
{
    Package package = MakePackage("system32_64bit");
    fs::path native = HostPath("C:\\windows\\system32\\quarn_test_x.dat");
    fs::path wow = HostPath("C:\\windows\\syswow64\\quarn_test_x.dat");
    WriteFile(native, "64");
    WriteFile(wow, "32");
    Launch launch = StartSetup(package, "");
    GiveEngineList(launch, package,
                   package.folder + "\\run.exe\r\nC:\\windows\\system32\\quarn_test_x.dat\r\n");
    Outcome outcome = RunProgram(launch);
    EXPECT_EQ(0, outcome.exitCode);
    EXPECT_FALSE(fs::exists(native));
    EXPECT_TRUE(fs::exists(wow));
    fs::remove(native);
    fs::remove(wow);
}

// Runs a package whose log lies at a file the case prepared, with Wine's
// event log on its debug channel. elevated says whether setup runs
// elevated, as a probe package with a log of its own shows.
static Outcome RunWithLog(const Package& package, const std::string& log, bool* elevated)
{
    Package probe = MakePackage(package.root.substr(3) + "_probe");
    Launch first = StartSetup(probe, "");
    first.env.push_back({"SETUP_LOG", probe.root + "\\setup.log"});
    GiveEngineList(first, probe, probe.folder + "\\run.exe\n");
    RunProgram(first);
    *elevated = LogHas(probe.root + "\\setup.log", "] redirection trust ");
    Launch launch = StartSetup(package, "");
    launch.env.push_back({"SETUP_LOG", log});
    launch.wineDebug = "+eventlog";
    GiveEngineList(launch, package, package.folder + "\\run.exe\n");
    return RunProgram(launch);
}

// An elevated setup writes its log only into a plain file with one name: a
// log named as a second name of another file (a hard link someone made), or
// as a Unix symbolic link to it (which Wine opens as the file it leads to),
// keeps that file's bytes, and the event log says why. A plain setup (Wine
// 10) writes where its user may, and the file gets its lines; the link's
// case runs setup as built to ask for administrator rights, which Wine 10
// gives it.
struct LogNamePlant {
    const char* name;
    void (*plant)(const fs::path& precious, const fs::path& log);
    const char* why;
    bool elevatedBuild;
};

class LogNamedForAnother : public ::testing::TestWithParam<LogNamePlant> {};

TEST_P(LogNamedForAnother, IsRefusedByAnElevatedSetup)
{
    Package package = MakePackage(std::string("log_") + GetParam().name);
    fs::path precious = HostPath(package.root + "\\precious.txt");
    WriteFile(precious, "precious bytes");
    std::string log = package.root + "\\setup.log";
    GetParam().plant(precious, HostPath(log));
    if (GetParam().elevatedBuild)
        fs::copy_file(HostPath("C:\\bench\\setup_elevated.exe"),
                      HostPath(package.folder + "\\setup.exe"),
                      fs::copy_options::overwrite_existing);
    bool elevated;
    Outcome outcome = RunWithLog(package, log, &elevated);
    elevated = elevated || GetParam().elevatedBuild;
    EXPECT_EQ(0, outcome.exitCode);
    EXPECT_EQ(elevated, ReadFile(precious) == "precious bytes") << ReadFile(precious);
    EXPECT_EQ(elevated, outcome.output.find(std::string("setup's log is refused, setup being "
                                                        "elevated or SYSTEM: ")
                                            + GetParam().why)
                            != std::string::npos)
        << outcome.output.substr(0, 3000);
}

const LogNamePlant LOG_NAME_PLANTS[] = {
    {"hard_link", [](const fs::path& precious, const fs::path& log) {
         fs::create_hard_link(precious, log);
     }, "it has a second name", false},
    {"symbolic_link", [](const fs::path& precious, const fs::path& log) {
         fs::create_symlink(precious, log);
     }, "it is a link", true},
};

INSTANTIATE_TEST_SUITE_P(Log, LogNamedForAnother, ::testing::ValuesIn(LOG_NAME_PLANTS),
                         [](const auto& info) { return std::string(info.param.name); });

// An elevated setup lengthens no file but its own log: SETUP_LOG naming a
// file of the system's leaves that file as it was, and the event log says
// why; a log that setup wrote before takes the next run's lines after its
// own. A plain setup (Wine 10) writes where its user may.
TEST(Log, AnElevatedSetupWritesOnlyIntoItsOwnLog)
{
    Package package = MakePackage("log_not_a_log");
    std::string ini = package.root + "\\win.ini";
    const std::string content = "; for 16-bit app support\r\n[fonts]\r\n";
    WriteFile(HostPath(ini), content);
    bool elevated;
    Outcome outcome = RunWithLog(package, ini, &elevated);
    EXPECT_EQ(0, outcome.exitCode);
    EXPECT_EQ(elevated, ReadFile(HostPath(ini)) == content) << ReadFile(HostPath(ini));
    EXPECT_EQ(elevated, outcome.output.find("setup's log is refused, setup being elevated or "
                                            "SYSTEM: it holds something else than setup's log")
                            != std::string::npos)
        << outcome.output.substr(0, 3000);
    // The probe's log, which its run began.
    std::string own = package.root + "_probe\\setup.log";
    std::string before = ReadFile(HostPath(own));
    ASSERT_FALSE(before.empty());
    Package again = MakePackage("log_own_again");
    Launch launch = StartSetup(again, "");
    launch.env.push_back({"SETUP_LOG", own});
    GiveEngineList(launch, again, again.folder + "\\run.exe\n");
    EXPECT_EQ(0, RunProgram(launch).exitCode);
    std::string after = ReadFile(HostPath(own));
    EXPECT_EQ(before, after.substr(0, before.size()));
    EXPECT_NE(std::string::npos,
              after.find("] program: " + again.folder + "\\setup.exe", before.size()))
        << after;
}

// A pipe named as the log is refused by an elevated setup for what it is.
TEST(Log, AnElevatedSetupRefusesAPipeForWhatItIs)
{
    Package package = MakePackage("log_pipe");
    bool elevated;
    Outcome outcome = RunWithLog(package, "\\\\.\\pipe\\quarn_log", &elevated);
    EXPECT_EQ(0, outcome.exitCode);
    EXPECT_EQ(elevated, outcome.output.find("setup's log is refused, setup being elevated or "
                                            "SYSTEM: it is no file on a disk")
                            != std::string::npos)
        << outcome.output.substr(0, 3000);
}

// A log that everyone may append to is refused by an elevated setup: anyone
// could stretch each line's wait, or make setup turn its log off. (Wine
// derives the access list from the Unix mode: 0666 lets Everyone write.)
TEST(Log, AnElevatedSetupRefusesALogOthersMayWrite)
{
    Package package = MakePackage("log_others_write");
    std::string log = package.root + "\\setup.log";
    WriteFile(HostPath(log), "");
    fs::permissions(HostPath(log), fs::perms::others_write | fs::perms::group_write,
                    fs::perm_options::add);
    bool elevated;
    Outcome outcome = RunWithLog(package, log, &elevated);
    EXPECT_EQ(0, outcome.exitCode);
    EXPECT_EQ(elevated, ReadFile(HostPath(log)).empty()) << ReadFile(HostPath(log));
    EXPECT_EQ(elevated, outcome.output.find("setup's log is refused, setup being elevated or "
                                            "SYSTEM: an account setup does not trust owns it or "
                                            "may change it")
                            != std::string::npos)
        << outcome.output.substr(0, 3000);
}
