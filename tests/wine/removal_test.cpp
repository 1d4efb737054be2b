// Self-removal on real machines: read-only files, files a scanner holds for
// a moment, and the copy's file always handed on.
#include <gtest/gtest.h>
#include <memory>
#include <regex>
#include <set>
#include <sys/stat.h>
#include <algorithm>
#include <chrono>
#include <thread>
#include "bench.h"
#include "package.h"

namespace {

// Wine keeps the read-only mark as missing write permission.
void MakeReadOnly(const std::string& path)
{
    chmod(HostPath(path).c_str(), 0444);
}

TEST(ReadOnly, APackageFromADiscRemovesItselfCompletely)
{
    Package package = MakePackage("read_only");
    MakeReadOnly(package.folder + "\\setup.exe");
    MakeReadOnly(package.folder + "\\run.exe");
    WriteFile(HostPath(package.root + "\\data.txt"), "listed");
    MakeReadOnly(package.root + "\\data.txt");
    WriteFile(HostPath(package.root + "\\kept.txt"), "not listed");
    MakeReadOnly(package.root + "\\kept.txt");
    Launch launch = StartSetup(package, "");
    GiveEngineList(launch, package, package.folder + "\\run.exe\n" + package.root + "\\data.txt\n");
    Outcome outcome = RunProgram(launch);
    EXPECT_TRUE(outcome.boxes.empty()) << outcome.output;
    EXPECT_EQ(0, outcome.exitCode);
    EXPECT_EQ(Entries({"kept.txt", "list.txt", "record.txt", "tmp/"}), ListTree(HostPath(package.root)));
    // Nothing else is touched: a file that was not listed keeps its mark.
    struct stat kept;
    ASSERT_EQ(0, stat(HostPath(package.root + "\\kept.txt").c_str(), &kept));
    EXPECT_EQ(0444u, kept.st_mode & 0777);
}

// Wine shows a folder without write permission as read-only, and a file
// so as read-only too.
TEST(ReadOnly, MarksStayWhereNothingIsRemoved)
{
    Package package = MakePackage("marks_kept");
    // A listed folder is left alone, its mark and its content with it.
    WriteFile(HostPath(package.root + "\\listed folder\\inside.txt"), "kept");
    chmod(HostPath(package.root + "\\listed folder").c_str(), 0555);
    // A listed read-only file that stays in use keeps its mark.
    WriteFile(HostPath(package.root + "\\held.txt"), "in use");
    MakeReadOnly(package.root + "\\held.txt");
    // A read-only parent that still holds something else keeps its mark.
    fs::create_directories(HostPath(package.root + "\\Apps\\Other"));
    chmod(HostPath(package.root + "\\Apps").c_str(), 0555);
    Launch launch = StartSetup(package, "");
    GiveEngineList(launch, package, package.root + "\\listed folder\n" + package.root
                                        + "\\held.txt\n");
    HoldFile(package.root + "\\held.txt", 4000);
    Outcome outcome = RunProgram(launch);
    EXPECT_EQ(0, outcome.exitCode) << outcome.output;
    // Modes are read first and put back at once, so that the folders can
    // be cleared away whatever the outcome.
    auto mode = [&](const std::string& name) {
        struct stat info = {};
        stat(HostPath(package.root + "\\" + name).c_str(), &info);
        return info.st_mode & 0777;
    };
    unsigned listedFolder = mode("listed folder"), held = mode("held.txt"), apps = mode("Apps");
    chmod(HostPath(package.root + "\\listed folder").c_str(), 0755);
    chmod(HostPath(package.root + "\\Apps").c_str(), 0755);
    EXPECT_EQ(0555u, listedFolder);
    EXPECT_TRUE(fs::exists(HostPath(package.root + "\\listed folder\\inside.txt")));
    EXPECT_EQ(0444u, held);
    EXPECT_EQ(0555u, apps);
    EXPECT_TRUE(fs::exists(HostPath(package.root + "\\Apps\\Other")));
}

TEST(DeleteList, PassesOverSetupAndTheListAtOnce)
{
    // Engines list every file of their package, setup.exe and the list
    // included: neither may hold setup for the whole retry bound.
    Package package = MakePackage("lists_itself");
    Launch launch = StartSetup(package, "");
    GiveEngineList(launch, package, package.folder + "\\setup.exe\n" + package.temp
                                        + "\\quarn_install_delete_list.txt\n" + package.folder
                                        + "\\run.exe\n");
    Outcome outcome = RunProgram(launch);
    EXPECT_EQ(0, outcome.exitCode) << outcome.output;
    EXPECT_LT(outcome.endedAfter, 1500) << outcome.output;  // the retry bound is 2 s
    EXPECT_EQ(Entries({"list.txt", "record.txt", "tmp/"}), ListTree(HostPath(package.root)));
}

struct HoldCase {
    const char* name;
    bool holdSetup;       // setup.exe, else a listed file
    int holdMilliseconds;
    bool removed;
};

const HoldCase HOLD_CASES[] = {
    {"listed_file_held_briefly", false, 1000, true},
    {"listed_file_held_past_the_bound", false, 9000, false},
    {"setup_held_briefly", true, 2000, true},
    {"setup_held_past_the_bound", true, 9000, false},
};

class ShortLock : public ::testing::TestWithParam<HoldCase> {};

// A scanner or indexer that opens a file for a moment right after a program
// ends: deletes are retried within a bound (2 s for the delete list, which
// the user waits for; 5 s for setup.exe in the worker, which nobody waits
// for), and the copy's file is handed on whatever happened.
TEST_P(ShortLock, IsWaitedOutWithinItsBound)
{
    const HoldCase& c = GetParam();
    Package package = MakePackage(c.name);
    std::string data = package.root + "\\data.txt";
    WriteFile(HostPath(data), "listed");
    Launch launch = StartSetup(package, "");
    RecordingCommandProcessor recorder(launch);
    GiveEngineList(launch, package, package.folder + "\\run.exe\n" + data + "\n");
    std::string held = c.holdSetup ? package.folder + "\\setup.exe" : data;
    HoldFile(held, c.holdMilliseconds);
    Outcome outcome = RunProgram(launch);
    EXPECT_TRUE(outcome.boxes.empty()) << outcome.output;
    EXPECT_EQ(0, outcome.exitCode);
    EXPECT_EQ(!c.removed, fs::exists(HostPath(held)));
    // setup itself ends within the delete list's bound and its usual time,
    // well before a hold past the bound ends (the margin is for a loaded
    // machine: this is no benchmark).
    EXPECT_LT(outcome.endedAfter, c.holdSetup ? 4000 : 2000 + 4000) << outcome.output;
    std::string record = ReadFile(HostPath(package.record));
    EXPECT_NE(std::string::npos, record.find(ProcessorRecord(package))) << record;
    if (c.holdSetup && c.removed) {
        EXPECT_FALSE(fs::exists(HostPath(package.root + "\\Apps")));
    }
}

INSTANTIATE_TEST_SUITE_P(Locks, ShortLock, ::testing::ValuesIn(HOLD_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HandOn, ACopyWhoseWaitFailsStillHandsItsFileOn)
{
    // The copy is started, as by a hand-off, with a handle to a live process
    // (the launcher's) that it may query but not wait on: its wait fails.
    // It must not delete setup.exe, whose end it never saw, and must still
    // hand its own file on.
    Package package = MakePackage("wait_fails");
    // The event is set: even an armed copy removes nothing whose end it never saw.
    Launch launch = StartSetup(package, "{handle} {armed} {file} {engine} 0 " + std::string(48, '1')
                                            + " \"" + package.folder + "\\setup.exe\"");
    launch.lend = true;
    RecordingCommandProcessor recorder(launch);
    Outcome outcome = RunProgram(launch);
    EXPECT_EQ(0, outcome.exitCode) << outcome.output;
    // The copy never left the folder it was started from: neither does the
    // command processor it hands its file to.
    std::string processor = Record("cmd.exe /d /c exit", package.root) + "module="
        + Escape("C:\\windows\\system32\\cmd.exe") + "\n";
    EXPECT_EQ(processor, ReadFile(HostPath(package.record)));
    EXPECT_TRUE(fs::exists(HostPath(package.folder + "\\setup.exe")));
}

TEST(HandOn, ATailThatIsNoHandOffStartsNoCommandProcessor)
{
    Package package = MakePackage("no_hand_off");
    for (std::string tail : {std::string("/S"), "7 \"" + package.folder + "\\setup.exe\""}) {
        Launch launch = StartSetup(package, tail);
        RecordingCommandProcessor recorder(launch);
        Outcome outcome = RunProgram(launch);
        EXPECT_EQ(87, outcome.exitCode) << outcome.output;
        EXPECT_FALSE(fs::exists(HostPath(package.record))) << tail;
        EXPECT_TRUE(fs::exists(HostPath(package.folder + "\\setup.exe")));
    }
}

// The copy is started while the engine runs, so that setup can end as soon
// as its own work is done.
TEST(RemovalCopy, RunsWhileTheEngineRuns)
{
    Package package = MakePackage("copy_during_engine");
    Launch launch = StartSetup(package, "");
    launch.env.push_back({"ENGINE_SEE_COPY", "1"});
    GiveEngineList(launch, package, package.folder + "\\run.exe\n");
    Outcome outcome = RunProgram(launch);
    EXPECT_TRUE(outcome.boxes.empty()) << outcome.output;
    EXPECT_EQ(0, outcome.exitCode);
    EXPECT_EQ(Record("run.exe --install ", package.folder) + "copy=running\n",
              ReadFile(HostPath(package.record)));
    EXPECT_EQ(Entries({"list.txt", "record.txt", "tmp/"}), ListTree(HostPath(package.root)));
}

TEST(RemovalCopy, RemovesNothingWhenSetupIsKilledWithExitCodeZero)
{
    Package package = MakePackage("setup_killed");
    WriteFile(HostPath(package.root + "\\data.txt"), "listed");
    Launch launch = StartSetup(package, "");
    // The engine kills setup once the copy runs: a process killed in the
    // middle of starting another can leave that one half started, on
    // Windows as under Wine, and that is not what this case is about.
    launch.env.push_back({"ENGINE_SEE_COPY", "1"});
    launch.env.push_back({"ENGINE_KILL_SETUP", "1"});
    GiveEngineList(launch, package, package.folder + "\\run.exe\n" + package.root + "\\data.txt\n");
    Outcome outcome = RunProgram(launch);
    ASSERT_FALSE(outcome.timedOut) << outcome.output;
    EXPECT_TRUE(outcome.boxes.empty()) << outcome.output;
    EXPECT_EQ(0, outcome.exitCode);
    // The copy saw setup end unarmed: nothing goes, and no copy is left.
    EXPECT_EQ(Entries({"Apps/", "Apps/Tool/", "Apps/Tool/run.exe", "Apps/Tool/setup.exe", "data.txt",
                       "list.txt", "record.txt", "tmp/", "tmp/quarn_install_delete_list.txt"}),
              ListTree(HostPath(package.root)));
}

// setup killed at any moment while it makes its copy: the copy's file is
// marked for deletion from the moment it exists, so none is ever left in
// the temporary folder.
TEST(RemovalCopy, SetupKilledAtAnyMomentLeavesNoCopyBehind)
{
    int ended = 0;
    for (int round = 0; round < 20; ++round) {
        Package package = MakePackage("killed_any_moment_" + std::to_string(round));
        Launch launch = StartSetup(package, "");
        // The engine's start and setup's copy overlap: the kill lands
        // before, during or after the copy is made, round by round.
        launch.env.push_back({"ENGINE_SLEEP_MS", std::to_string(round * 3 % 40)});
        launch.env.push_back({"ENGINE_KILL_SETUP", "1"});
        Outcome outcome = RunProgram(launch);
        // A process killed in the middle of starting another can leave that
        // one half started, and Wine then never ends it: such a round tells
        // nothing of the copy's file, which that process holds open.
        if (outcome.timedOut)
            continue;
        ++ended;
        for (const auto& entry : fs::directory_iterator(HostPath(package.temp)))
            ADD_FAILURE() << "round " << round << " left " << entry.path().filename();
    }
    EXPECT_GE(ended, 15);
}

// The copy removes setup's file only while the name still leads to the file
// setup ran from: a file put in its place meanwhile stays.
TEST(RemovalCopy, DeletesOnlyTheFileSetupRanFrom)
{
    Package package = MakePackage("setup_replaced");
    Launch launch = StartSetup(package, "");
    std::string log = package.root + "\\setup.log";
    launch.env.push_back({"SETUP_LOG", log});
    // Once the copy has looked setup's file up, while the engine works.
    launch.env.push_back({"ENGINE_SEE_COPY", "1"});
    launch.env.push_back({"ENGINE_SLEEP_MS", "1500"});
    launch.env.push_back({"ENGINE_REPLACE", package.folder + "\\setup.exe"});
    GiveEngineList(launch, package, package.folder + "\\run.exe\n");
    Outcome outcome = RunProgram(launch);
    EXPECT_EQ(0, outcome.exitCode) << outcome.output;
    EXPECT_EQ("replaced", ReadFile(HostPath(package.folder + "\\setup.exe")));
    EXPECT_NE(std::string::npos,
              ReadFile(HostPath(log)).find("] skipped, not the file setup ran from, or that cannot "
                                          "be told: " + package.folder + "\\setup.exe"))
        << ReadFile(HostPath(log));
}

// A user who may write the package renames setup's running file and puts
// another file at its name: a link to a file kept elsewhere, a hard link
// to it, or a copy of it. Here it happens while setup waits for another
// package's setup to let go of the lock, before setup starts its engine and
// its copy. setup knows its file by what it opened at its start: neither
// setup, moving itself out of a job that keeps its copy, nor the copy,
// deleting it, touches anything else, and setup's renamed file stays where
// the user put it.
struct SwapCase {
    const char* name;
    void (*place)(const fs::path& kept, const fs::path& name);
};

const SwapCase SWAP_CASES[] = {
    {"link", [](const fs::path& kept, const fs::path& name) { fs::create_symlink(kept, name); }},
    {"hard_link",
     [](const fs::path& kept, const fs::path& name) { fs::create_hard_link(kept, name); }},
    {"copy", [](const fs::path& kept, const fs::path& name) { fs::copy_file(kept, name); }},
};

class SwappedSetup : public ::testing::TestWithParam<std::tuple<SwapCase, bool>> {};

TEST_P(SwappedSetup, OnlyTheFileSetupRanFromEverGoes)
{
    const SwapCase& swap = std::get<0>(GetParam());
    bool copyLeavesTheJob = std::get<1>(GetParam());
    std::string name = std::string("swapped_") + swap.name + (copyLeavesTheJob ? "_copy" : "_setup");
    Package holder = MakePackage(name + "_holder");
    Package package = MakePackage(name);
    fs::path kept = HostPath(package.root + "\\precious.exe");
    fs::copy_file(HostPath("C:\\bench\\engine.exe"), kept);
    std::string precious = ReadFile(kept);
    // The other package's setup holds the lock until the gate opens.
    std::string gate = holder.root + "\\go";
    Launch first = StartSetup(holder, "");
    GiveEngineList(first, holder, holder.folder + "\\run.exe\n");
    first.env.push_back({"ENGINE_PAUSE_FOR", gate});
    Launch launch = StartSetup(package, "");
    launch.env[0].second = launch.env[1].second = holder.temp;  // its TMP and TEMP
    std::string log = package.root + "\\setup.log";
    launch.env.push_back({"SETUP_LOG", log});
    // A job that lets the copy leave: the copy alone deletes. Otherwise the
    // bench's job keeps it, and setup moves itself out first.
    launch.killJob = copyLeavesTheJob;
    GiveEngineList(launch, package, package.folder + "\\run.exe\n");
    fs::path setupName = HostPath(package.folder + "\\setup.exe");
    Outcome firstOutcome;
    std::thread firstRun([&] { firstOutcome = RunProgram(first); });
    std::thread change([&] {
        EXPECT_TRUE(WaitFor([&] { return fs::exists(HostPath(gate + ".ready")); }));
        EXPECT_TRUE(WaitFor([&] {
            return ReadFile(HostPath(log)).find("] waiting for the delete list lock")
                != std::string::npos;
        }));
        fs::rename(setupName, HostPath(package.folder + "\\setup.old"));
        swap.place(kept, setupName);
        WriteFile(HostPath(gate), "");
    });
    ASSERT_TRUE(WaitFor([&] { return fs::exists(HostPath(gate + ".ready")); }));
    Outcome outcome = RunProgram(launch);
    change.join();
    firstRun.join();
    EXPECT_EQ(0, outcome.exitCode) << outcome.output;
    // The copy that left the job ends on its own: its last line is its end.
    auto ended = [&] {
        std::string text = ReadFile(HostPath(log));
        size_t first = text.find("] setup ends with exit code");
        return first != std::string::npos
            && text.find("] setup ends with exit code", first + 1) != std::string::npos;
    };
    EXPECT_TRUE(WaitFor(ended)) << ReadFile(HostPath(log));
    std::string text = ReadFile(HostPath(log));
    EXPECT_EQ(precious, ReadFile(kept));
    EXPECT_TRUE(fs::exists(fs::symlink_status(setupName))) << text;
    EXPECT_TRUE(fs::exists(HostPath(package.folder + "\\setup.old"))) << text;
    EXPECT_NE(std::string::npos,
              text.find("] skipped, not the file setup ran from, or that cannot be told: "
                        + package.folder + "\\setup.exe"))
        << text;
    EXPECT_EQ(std::string::npos, text.find("setup moved beside its removal copy")) << text;
}

INSTANTIATE_TEST_SUITE_P(RemovalCopy, SwappedSetup,
                         ::testing::Combine(::testing::ValuesIn(SWAP_CASES), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name)
                                 + (std::get<1>(info.param) ? "_CopyAlone" : "_SetupMovesFirst");
                         });

// A name the system refuses at once is never tried again: the run ends
// well within the list's retry bound.
TEST(Deletes, AFinalRefusalIsNotRetried)
{
    Package package = MakePackage("final_refusal");
    Launch launch = StartSetup(package, "");
    std::string log = package.root + "\\setup.log";
    launch.env.push_back({"SETUP_LOG", log});
    // A drive that does not exist is no link either: its file is not found.
    GiveEngineList(launch, package,
                   package.root + "\\a<b.txt\nQ:\\no drive.txt\n" + package.folder
                       + "\\run.exe\n");
    Outcome outcome = RunProgram(launch);
    EXPECT_EQ(0, outcome.exitCode) << outcome.output;
    std::string text = ReadFile(HostPath(log));
    EXPECT_NE(std::string::npos, text.find("] not found: Q:\\no drive.txt")) << text;
    size_t refused = text.find("] not deleted, LastError(0000007b): " + package.root + "\\a<b.txt");
    ASSERT_NE(std::string::npos, refused) << text;
    // Timed by the log's own clock, from the list's first line to the
    // refusal: a retry would take the pass's whole bound of 2 seconds.
    size_t read = text.find("] delete list encoding: ");
    ASSERT_NE(std::string::npos, read) << text;
    auto millisecond = [&](size_t at) {
        size_t line = text.rfind('\n', at) + 1;  // npos + 1 is 0: the first line
        auto field = [&](size_t from, size_t length) {
            return std::stol(text.substr(line + from, length));
        };
        return field(11, 2) * 3600000 + field(14, 2) * 60000 + field(17, 2) * 1000 + field(20, 3);
    };
    EXPECT_LT(millisecond(refused) - millisecond(read), 1000) << text;
}

// A folder on a listed path that is a link leads an elevated setup
// nowhere: the file behind it stays. Wine shows a Unix symbolic link as a
// reparse point only in its folder's listing, never on its handle; Wine 8
// runs setup elevated (it asks for redirection trust then), Wine 10 does
// not, and a plain setup follows the link as any program of the user may.
TEST(Deletes, AFileReachedThroughALinkedFolderStaysForAnElevatedSetup)
{
    Package package = MakePackage("linked_folder");
    fs::path elsewhere = HostPath(package.root + "\\elsewhere");
    fs::create_directories(elsewhere);
    WriteFile(elsewhere / "victim.txt", "keep");
    fs::create_directory_symlink(elsewhere, HostPath(package.root + "\\linked"));
    Launch launch = StartSetup(package, "");
    std::string log = package.root + "\\setup.log";
    launch.env.push_back({"SETUP_LOG", log});
    std::string victim = package.root + "\\linked\\victim.txt";
    GiveEngineList(launch, package, victim + "\n" + package.folder + "\\run.exe\n");
    Outcome outcome = RunProgram(launch);
    EXPECT_EQ(0, outcome.exitCode) << outcome.output;
    std::string text = ReadFile(HostPath(log));
    bool elevated = text.find("] redirection trust ") != std::string::npos;
    EXPECT_EQ(elevated, fs::exists(elsewhere / "victim.txt")) << text;
    EXPECT_EQ(elevated, text.find("] refused: reached through a link: " + victim)
                            != std::string::npos)
        << text;
    // The package's own files, reached without links, go either way.
    EXPECT_NE(std::string::npos, text.find("] deleted: " + package.folder + "\\run.exe")) << text;
}

TEST(RemovalCopy, LeavesTheCallersOutputPipeAlone)
{
    // setup.exe held for 3 s keeps the copy busy that long after setup
    // ends; a caller reading setup's output must not wait for it.
    Package package = MakePackage("output_pipe");
    Launch launch = StartSetup(package, "");
    launch.pipe = true;
    GiveEngineList(launch, package, package.folder + "\\run.exe\n");
    HoldFile(package.folder + "\\setup.exe", 3000);
    Outcome outcome = RunProgram(launch);
    EXPECT_EQ(0, outcome.exitCode) << outcome.output;
    ASSERT_GT(outcome.pipeEndedAfter, 0) << outcome.output;
    EXPECT_LT(outcome.pipeEndedAfter, outcome.endedAfter + 1500) << outcome.output;
    EXPECT_EQ(Entries({"list.txt", "record.txt", "tmp/"}), ListTree(HostPath(package.root)));
}

TEST(RemovalCopy, OutlivesAJobThatIsClosedWhenSetupEnds)
{
    Package package = MakePackage("job_closed");
    Launch launch = StartSetup(package, "");
    launch.killJob = true;
    GiveEngineList(launch, package, package.folder + "\\run.exe\n");
    // A moment's hold keeps the copy at work when the job closes.
    HoldFile(package.folder + "\\setup.exe", 1000);
    Outcome outcome = RunProgram(launch);
    EXPECT_EQ(0, outcome.exitCode) << outcome.output;
    fs::path apps = HostPath(package.root + "\\Apps");
    for (int i = 0; i < 200 && fs::exists(apps); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Entries({"list.txt", "record.txt", "tmp/"}), ListTree(HostPath(package.root)));
}

// A job that ends every process with setup and lets none leave takes the
// copy with it once the caller closes it. setup takes itself out of its
// package before it ends, whatever the job's limits say (Wine answers them
// with zeros): its file moves beside the copy, its emptied folders go, and
// nothing is marked for the next restart.
// setup started in a job that ends its processes when the caller closes it,
// right after setup ends, and lets none leave.
static Launch StartInClosedJob(const Package& package, const std::string& log)
{
    Launch launch = StartSetup(package, "");
    launch.killJob = true;
    launch.jobHoldsAll = true;
    launch.env.push_back({"SETUP_LOG", log});
    GiveEngineList(launch, package, package.folder + "\\run.exe\n");
    return launch;
}

TEST(RemovalCopy, InAJobThatLetsNoProcessLeaveSetupLeavesItsPackageItself)
{
    Package package = MakePackage("job_holds_all");
    std::string log = package.root + "\\setup.log";
    Outcome outcome = RunProgram(StartInClosedJob(package, log));
    EXPECT_EQ(0, outcome.exitCode) << outcome.output;
    // Gone when the run ends: the job may end the copy at once.
    std::string text = ReadFile(HostPath(log));
    EXPECT_FALSE(fs::exists(HostPath(package.root + "\\Apps"))) << text;
    for (const std::string& entry : ListTree(HostPath(package.root)))
        EXPECT_TRUE(Entries({"list.txt", "record.txt", "setup.log", "tmp/"}).count(entry)
                    || std::regex_match(entry, std::regex("tmp/Del[0-9a-f]{4}-setup\\.tmp")))
            << entry;
    EXPECT_NE(std::string::npos, text.find("] setup moved beside its removal copy: ")) << text;
    EXPECT_EQ(std::string::npos, text.find("next restart")) << text;
    std::string pending = package.root + "\\pending.txt";
    Shell("wine reg query 'HKLM\\System\\CurrentControlSet\\Control\\Session Manager' /v "
          "PendingFileRenameOperations > '" + HostPath(pending).string() + "' 2>&1");
    std::string marks = ReadFile(HostPath(pending));
    std::transform(marks.begin(), marks.end(), marks.begin(), ::tolower);
    EXPECT_EQ(std::string::npos, marks.find("job_holds_all")) << marks;
}

// A file that cannot move out of the package, held by another program
// without delete sharing, keeps setup in place, and the log says so.
TEST(RemovalCopy, InAJobThatLetsNoProcessLeaveAHeldSetupStaysAndSaysSo)
{
    Package package = MakePackage("job_holds_all_held");
    std::string log = package.root + "\\setup.log";
    Launch launch = StartInClosedJob(package, log);
    launch.wineDebug = "+eventlog";
    HoldFile(package.folder + "\\setup.exe", 3000);
    Outcome outcome = RunProgram(launch);
    EXPECT_EQ(0, outcome.exitCode) << outcome.output;
    EXPECT_TRUE(fs::exists(HostPath(package.folder + "\\setup.exe")));
    std::string text = ReadFile(HostPath(log));
    EXPECT_NE(std::string::npos,
              text.find("] setup stays: the caller's job kept the removal copy, and setup's file "
                        "cannot be moved out of its package: LastError(00000020)"))
        << text;
    // An elevated setup (Wine 8 runs every process so, Wine 10 none) says
    // it in the event log too, which deployment tools collect.
    bool elevated = text.find("] redirection trust ") != std::string::npos;
    EXPECT_EQ(elevated, outcome.output.find("setup stays in its package") != std::string::npos)
        << outcome.output.substr(0, 3000);
}

// An indexer or a sync client holds the listed file with delete sharing:
// the file is marked for deletion at once, and its name goes when the
// holder lets go, within the list's bound.
TEST(Deletes, AFileHeldWithDeleteSharingIsGoneWhenSetupEnds)
{
    Package package = MakePackage("held_with_delete_sharing");
    std::string data = package.root + "\\data.txt";
    WriteFile(HostPath(data), "listed");
    Launch launch = StartSetup(package, "");
    std::string log = package.root + "\\setup.log";
    launch.env.push_back({"SETUP_LOG", log});
    GiveEngineList(launch, package, package.folder + "\\run.exe\n" + data + "\n");
    HoldFile(data, 1000, true);
    Outcome outcome = RunProgram(launch);
    EXPECT_EQ(0, outcome.exitCode) << outcome.output;
    EXPECT_FALSE(fs::exists(HostPath(data)));
    EXPECT_NE(std::string::npos, ReadFile(HostPath(log)).find("] deleted: " + data))
        << ReadFile(HostPath(log));
}

// A scanner, a sync client or a window of the shell holds setup's folder
// for a moment with delete sharing. Where the system cannot take a name
// at once (Wine 8, Windows before 10 1709, FAT), the folder's name stays
// until the holder lets go: setup waits for that moment, then removes the
// folder's parent too.
TEST(SelfRemoval, AFolderHeldForAMomentWithDeleteSharingGoesWithItsParent)
{
    Package package = MakePackage("folder_held_with_delete_sharing");
    Launch launch = StartSetup(package, "");
    std::string log = package.root + "\\setup.log";
    launch.env.push_back({"SETUP_LOG", log});
    GiveEngineList(launch, package, package.folder + "\\run.exe\n");
    HoldFile(package.folder, 1000, true);
    Outcome outcome = RunProgram(launch);
    EXPECT_EQ(0, outcome.exitCode) << outcome.output;
    EXPECT_EQ(Entries({"list.txt", "record.txt", "setup.log", "tmp/"}),
              ListTree(HostPath(package.root)))
        << ReadFile(HostPath(log));
}

// The read-only mark belongs to the file, not to one of its names.
TEST(ReadOnly, AListedFileWithASecondNameLeavesThatNameReadOnly)
{
    Package package = MakePackage("read_only_hard_link");
    std::string data = package.root + "\\data";
    WriteFile(HostPath(data + "\\listed.txt"), "listed");
    fs::create_hard_link(HostPath(data + "\\listed.txt"), HostPath(data + "\\other name.txt"));
    MakeReadOnly(data + "\\listed.txt");
    Launch launch = StartSetup(package, "");
    GiveEngineList(launch, package, package.folder + "\\run.exe\n" + data + "\\listed.txt\n");
    Outcome outcome = RunProgram(launch);
    EXPECT_EQ(0, outcome.exitCode) << outcome.output;
    EXPECT_EQ(Entries({"other name.txt"}), ListTree(HostPath(data)));
    struct stat status;
    ASSERT_EQ(0, stat(HostPath(data + "\\other name.txt").c_str(), &status));
    EXPECT_EQ(0444u, status.st_mode & 0777);
}

// A listed program the engine started is still running for a moment: it is
// waited for within the list's bound, and deleted once it ends.
TEST(Deletes, AListedProgramStillRunningIsDeletedOnceItEnds)
{
    Package package = MakePackage("listed_program_running");
    std::string helper = package.root + "\\helper\\helper.exe";
    fs::create_directories(HostPath(package.root + "\\helper"));
    fs::copy_file(HostPath("C:\\bench\\engine.exe"), HostPath(helper));
    Launch running{helper, "helper.exe"};
    running.env = {{"ENGINE_SLEEP_MS", "1000"}};
    StartInBackground(running);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Launch launch = StartSetup(package, "");
    GiveEngineList(launch, package, package.folder + "\\run.exe\n" + helper + "\n");
    Outcome outcome = RunProgram(launch);
    EXPECT_EQ(0, outcome.exitCode) << outcome.output;
    EXPECT_FALSE(fs::exists(HostPath(helper)));
}

// A package on a read-only medium: nothing can be deleted, and each file
// that stays is logged with the system's error. Windows refuses the open
// for deleting at once, and setup does not wait for an answer that will
// not change (the host table of refusals); Wine opens it, accepts the mark
// and keeps the file, which setup then waits out as a pending delete.
TEST(Deletes, OnAReadOnlyDriveNothingGoesAndTheLogSaysWhy)
{
    std::string root = FreshFolder("read_only_drive");
    fs::path medium = HostPath(root + "\\medium");
    fs::create_directories(medium);
    if (Shell("mount -t tmpfs -o size=4m tmpfs '" + medium.string() + "' 2>/dev/null") != 0)
        GTEST_SKIP() << "a read-only medium needs a tmpfs mount, which needs root";
    fs::create_directories(medium / "Pkg" / "App");
    fs::copy_file(HostPath("C:\\bench\\setup.exe"), medium / "Pkg" / "App" / "setup.exe");
    fs::copy_file(HostPath("C:\\bench\\engine.exe"), medium / "Pkg" / "App" / "run.exe");
    WriteFile(medium / "Pkg" / "App" / "readme.txt", "readme");
    ASSERT_EQ(0, Shell("mount -o remount,ro '" + medium.string() + "'"));
    fs::path link = fs::path(PREFIX_DIR) / "dosdevices" / "e:";
    fs::remove(link);
    fs::create_directory_symlink(medium, link);
    RestartServer();
    std::string folder = "E:\\Pkg\\App";
    Package package{root, folder, root + "\\tmp", root + "\\record.txt"};
    fs::create_directories(HostPath(package.temp));
    Launch launch = StartSetup(package, "+/S");
    std::string log = root + "\\setup.log";
    launch.env.push_back({"SETUP_LOG", log});
    GiveEngineList(launch, package, folder + "\\run.exe\n" + folder + "\\readme.txt\n");
    Outcome outcome = RunProgram(launch);
    std::string text = ReadFile(HostPath(log));
    fs::remove(link);
    ASSERT_EQ(0, Shell("umount '" + medium.string() + "'"));
    EXPECT_EQ(0, outcome.exitCode) << outcome.output;
    // Nobody holds them: the medium keeps them, and the copy does not wait
    // for setup.exe either.
    for (const char* name : {"run.exe", "readme.txt", "setup.exe"})
        EXPECT_NE(std::string::npos,
                  text.find("] the system keeps the file (read-only medium?), "
                            "LastError(0000012f): " + folder + "\\" + name))
            << text;
    EXPECT_LT(outcome.endedAfter, 5000);
    EXPECT_EQ(std::string::npos, text.find("] deleted: ")) << text;
    EXPECT_EQ(std::string::npos, text.find("folder removed")) << text;
}

// Lines that alternate between the list's own folder and a sibling folder,
// both full of namesakes, delete exactly the files listed: the walk's kept
// folders always answer for the path being walked, never for the one
// before it.
TEST(Deletes, LinesAlternatingBetweenSiblingFoldersDeleteExactlyTheListedFiles)
{
    Package package = MakePackage("alternating_siblings");
    std::string sibling = package.root + "\\sibling";
    std::string list = package.folder + "\\run.exe\n";
    std::set<std::string> kept = {"list.txt", "record.txt", "tmp/", "sibling/"};
    for (int i = 0; i < 8; ++i) {
        std::string name = "file" + std::to_string(i) + ".txt";
        WriteFile(HostPath(package.temp + "\\" + name), "temporary");
        WriteFile(HostPath(sibling + "\\" + name), "sibling");
        bool inTemp = i % 2 == 0;
        list += (inTemp ? package.temp : sibling) + "\\" + name + "\n";
        kept.insert((inTemp ? "sibling/" : "tmp/") + name);
    }
    Launch launch = StartSetup(package, "");
    GiveEngineList(launch, package, list);
    Outcome outcome = RunProgram(launch);
    EXPECT_EQ(0, outcome.exitCode) << outcome.output;
    EXPECT_EQ(kept, ListTree(HostPath(package.root)));
}

// A hard link to setup's own file is setup's file by another name: listed,
// it stays, and the log says why, while setup itself goes.
TEST(Deletes, AListedHardLinkToSetupStays)
{
    Package package = MakePackage("setup_hard_link");
    std::string link = package.folder + "\\setup_link.exe";
    fs::create_hard_link(HostPath(package.folder + "\\setup.exe"), HostPath(link));
    Launch launch = StartSetup(package, "");
    std::string log = package.root + "\\setup.log";
    launch.env.push_back({"SETUP_LOG", log});
    GiveEngineList(launch, package, package.folder + "\\run.exe\n" + link + "\n");
    Outcome outcome = RunProgram(launch);
    EXPECT_EQ(0, outcome.exitCode) << outcome.output;
    EXPECT_TRUE(fs::exists(HostPath(link)));
    EXPECT_FALSE(fs::exists(HostPath(package.folder + "\\setup.exe")));
    EXPECT_FALSE(fs::exists(HostPath(package.folder + "\\run.exe")));
    EXPECT_NE(std::string::npos,
              ReadFile(HostPath(log)).find("] skipped, setup itself or the list: " + link))
        << ReadFile(HostPath(log));
}

// A listed path in 8.3 form, as an engine started by a short path writes
// it, names the same folders: an elevated setup's walk passes through them
// without a refusal, and its short last name is the file's own.
TEST(Deletes, AShortNameOnTheWayIsNoLink)
{
    Package package = MakePackage("short_names", "Long Folder Name\\Inner Folder Name");
    std::string data = package.root + "\\Long Data Folder";
    WriteFile(HostPath(data + "\\listed file.txt"), "x");
    Launch launch = StartSetup(package, "");
    std::string log = package.root + "\\setup.log";
    launch.env.push_back({"SETUP_LOG", log});
    launch.env.push_back({"ENGINE_LIST_SHORT", data + "\\listed file.txt"});
    GiveEngineList(launch, package, package.folder + "\\run.exe\r\n");
    Outcome outcome = RunProgram(launch);
    EXPECT_EQ(0, outcome.exitCode) << outcome.output;
    std::string text = ReadFile(HostPath(log));
    EXPECT_TRUE(std::regex_search(text, std::regex("\\] deleted: C:\\\\[^\n]*~[^\n]*\\.TXT")))
        << text;
    EXPECT_EQ(std::string::npos, text.find("refused")) << text;
    EXPECT_EQ(Entries({"Long Data Folder/", "list.txt", "record.txt", "setup.log", "tmp/"}),
              ListTree(HostPath(package.root)));
    EXPECT_FALSE(fs::exists(HostPath(data + "\\listed file.txt")));
}

// A package somewhere that is not a folder of its own: what the copy takes
// away is setup.exe and the package's own folder, never the user's folders
// or the account's, however empty.
struct PlacementCase {
    const char* name;
    std::string accountFolder;  // the account's folder the package lies in, or "" for the temporary folder
    std::string packageFolder;  // below it, or ""
    std::set<std::string> after;  // what the account's (or temporary) folder holds afterwards
    std::string spelling = "";  // how setup is started: "" as the folder is named, "upper"
                                // with the account's folder in capitals, "drive" through P:,
                                // a second drive letter for the profile
};

const PlacementCase PLACEMENT_CASES[] = {
    {"straight_in_downloads", "Downloads", "", {"user's empty folder/"}},
    {"folder_in_downloads", "Downloads", "Pkg", {}},
    {"straight_on_the_desktop", "Desktop", "", {"user's empty folder/"}},
    {"straight_in_the_temporary_folder", "", "", {"user's empty folder/"}},
    {"folder_in_documents", "Documents", "Pkg", {}},
    // Per-user installers' folder, which Wine 8 has no name for.
    {"folder_in_the_users_programs", "AppData\\Local\\Programs", "Pkg", {}},
    {"folder_in_downloads_in_capitals", "Downloads", "Pkg", {}, "upper"},
    {"straight_in_downloads_through_another_drive", "Downloads", "", {"user's empty folder/"},
     "drive"},
};

// The folder as the case starts setup in it.
std::string Spell(const std::string& folder, const PlacementCase& c)
{
    if (c.spelling.empty())
        return folder;
    std::string account = "\\" + c.accountFolder;
    size_t at = folder.find(account);
    if (c.spelling == "upper") {
        std::string upper = account;
        for (char& letter : upper)
            letter = (char)toupper(letter);
        return folder.substr(0, at) + upper + folder.substr(at + account.size());
    }
    return "P:" + folder.substr(at);
}

// P: shows the account's profile folder for the life of this record.
struct ProfileDrive {
    explicit ProfileDrive(const std::string& profile)
        : link(fs::path(PREFIX_DIR) / "dosdevices" / "p:")
    {
        fs::remove(link);
        fs::create_directory_symlink(HostPath(profile), link);
        RestartServer();
    }
    ~ProfileDrive() { fs::remove(link); }
    fs::path link;
};

class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, TakesAwayOnlyThePackagesOwn)
{
    const PlacementCase& c = GetParam();
    std::string root = FreshFolder(c.name);
    std::string temp = root + "\\tmp";
    fs::create_directories(HostPath(temp));
    std::string outer = c.accountFolder.empty() ? temp : AccountFolder(c.accountFolder);
    std::string folder = c.packageFolder.empty() ? outer : outer + "\\" + c.packageFolder;
    fs::create_directories(HostPath(folder));
    fs::create_directories(HostPath(outer + "\\user's empty folder"));
    fs::copy_file(HostPath("C:\\bench\\setup.exe"), HostPath(folder + "\\setup.exe"));
    fs::copy_file(HostPath("C:\\bench\\engine.exe"), HostPath(folder + "\\run.exe"));
    if (!c.packageFolder.empty())
        fs::remove(HostPath(outer + "\\user's empty folder"));
    std::unique_ptr<ProfileDrive> drive;
    if (c.spelling == "drive")
        drive = std::make_unique<ProfileDrive>(outer.substr(0, outer.rfind('\\')));
    std::string spelled = Spell(folder, c);
    Package package{root, spelled, temp, root + "\\record.txt"};
    Launch launch = StartSetup(package, "");
    GiveEngineList(launch, package, spelled + "\\run.exe\n");
    Outcome outcome = RunProgram(launch);
    EXPECT_TRUE(outcome.boxes.empty()) << outcome.output;
    EXPECT_EQ(0, outcome.exitCode);
    EXPECT_EQ(Record("run.exe --install ", spelled), ReadFile(HostPath(package.record)));
    ASSERT_TRUE(fs::is_directory(HostPath(outer)));
    EXPECT_EQ(c.after, ListTree(HostPath(outer)));
}

INSTANTIATE_TEST_SUITE_P(Folders, Placement, ::testing::ValuesIn(PLACEMENT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Deployment tools keep packages in caches directly in the Windows folder
// (ccmcache, IMECache): the package's folder goes, the cache stays.
TEST(Folders, ACacheInTheWindowsFolderStays)
{
    std::string root = FreshFolder("windows_cache");
    std::string cache = "C:\\windows\\ccmcache";
    fs::remove_all(HostPath(cache));
    std::string folder = cache + "\\a";
    fs::create_directories(HostPath(folder));
    fs::copy_file(HostPath("C:\\bench\\setup.exe"), HostPath(folder + "\\setup.exe"));
    fs::copy_file(HostPath("C:\\bench\\engine.exe"), HostPath(folder + "\\run.exe"));
    Package package{root, folder, root + "\\tmp", root + "\\record.txt"};
    fs::create_directories(HostPath(package.temp));
    Launch launch = StartSetup(package, "");
    GiveEngineList(launch, package, folder + "\\run.exe\n");
    Outcome outcome = RunProgram(launch);
    EXPECT_EQ(0, outcome.exitCode) << outcome.output;
    EXPECT_TRUE(fs::is_directory(HostPath(cache)));
    EXPECT_EQ(Entries({}), ListTree(HostPath(cache)));
    fs::remove_all(HostPath(cache));
}

}  // namespace

namespace {

// A package whose engine lists every file it installed and no folder, as
// most engines do: three folders deep, each emptied by the list. The whole
// tree goes, then the package folder and the one above it.
TEST(EmptiedTrees, APackageEmptiedByItsListGoesWhole)
{
    Package package = MakePackage("tree_emptied");
    std::string list = package.folder + "\\run.exe\n";
    for (const char* file : {"\\data\\a\\b\\one.txt", "\\data\\a\\two.txt", "\\data\\c\\three.txt",
                             "\\docs\\readme.txt"}) {
        WriteFile(HostPath(package.folder + file), "installed");
        list += package.folder + file + "\n";
    }
    Launch launch = StartSetup(package, "");
    GiveEngineList(launch, package, list);
    Outcome outcome = RunProgram(launch);
    EXPECT_EQ(0, outcome.exitCode) << outcome.output;
    EXPECT_EQ(Entries({"list.txt", "record.txt", "tmp/"}), ListTree(HostPath(package.root)));
}

// A folder link inside the package is never entered, so an empty folder
// behind it stays, and so does the link and the package folder with it.
TEST(EmptiedTrees, AFolderLinkInsideThePackageIsNotFollowed)
{
    Package package = MakePackage("tree_link");
    fs::path elsewhere = HostPath(package.root + "\\elsewhere");
    fs::create_directories(elsewhere / "empty" / "deeper");
    fs::create_directory_symlink(elsewhere, HostPath(package.folder + "\\linked"));
    fs::create_directories(HostPath(package.folder + "\\own\\empty"));
    Launch launch = StartSetup(package, "");
    GiveEngineList(launch, package, package.folder + "\\run.exe\n");
    Outcome outcome = RunProgram(launch);
    EXPECT_EQ(0, outcome.exitCode) << outcome.output;
    EXPECT_TRUE(fs::exists(elsewhere / "empty" / "deeper"));
    EXPECT_TRUE(fs::is_symlink(HostPath(package.folder + "\\linked")));
    EXPECT_FALSE(fs::exists(HostPath(package.folder + "\\own")));
}

// Long lists: every line of a 2,000-line list is honoured, and a file held
// for a moment near the end still gets its retries, since the pass's bound
// counts the time spent waiting, not the pass's own work.
TEST(LongList, IsDeletedWholeAndALateHeldFileIsRetried)
{
    Package package = MakePackage("long_list");
    std::string list = package.folder + "\\run.exe\n";
    const int LINES = 2000;
    for (int i = 0; i < LINES; ++i) {
        std::string file = package.root + "\\data\\f" + std::to_string(i / 100) + "\\file"
            + std::to_string(i) + ".txt";
        WriteFile(HostPath(file), "x");
        list += file + "\n";
    }
    std::string late = package.root + "\\data\\f19\\file1999.txt";
    std::string trigger = package.root + "\\data\\f19\\file1990.txt";
    Launch launch = StartSetup(package, "");
    std::string log = package.root + "\\setup.log";
    launch.env.push_back({"SETUP_LOG", log});
    GiveEngineList(launch, package, list);
    // Nine lines from the end, far past the old two seconds of work, the
    // last file is held for a moment.
    HoldFileOnceGone(late, trigger, 600);
    Outcome outcome = RunProgram(launch);
    EXPECT_EQ(0, outcome.exitCode) << outcome.output;
    std::string text = ReadFile(HostPath(log));
    EXPECT_FALSE(fs::exists(HostPath(late))) << text.substr(text.size() - 1500);
    // Every listed file went (the holder's marker beside the last one is
    // the test's own).
    for (const std::string& entry : ListTree(HostPath(package.root)))
        EXPECT_FALSE(entry.rfind("data/", 0) == 0 && entry.substr(entry.size() - 4) == ".txt")
            << entry;
}

}  // namespace
