// Where organisations deploy: a delete list someone else planted is never
// honoured, and no box waits where nobody can press OK.
#include <gtest/gtest.h>
#include <regex>
#include <chrono>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include "bench.h"
#include "package.h"

namespace {

std::string ListPath(const Package& package)
{
    return package.temp + "\\quarn_install_delete_list.txt";
}

// A package whose engine lists run.exe and a data file, as a real one would.
Launch StartListing(Package& package)
{
    WriteFile(HostPath(package.root + "\\data.txt"), "package data");
    Launch launch = StartSetup(package, "");
    GiveEngineList(launch, package, package.folder + "\\run.exe\n" + package.root + "\\data.txt\n");
    return launch;
}

// The engine pauses after writing its list while the list is changed from
// this side, as another user could change it. Wine derives a file's owner
// from its Unix owner (a file of another user reads as owned by S-1-5-7,
// an account setup does not trust) and its access list from the Unix mode
// (0666 lets Everyone write).
struct ChangeCase {
    const char* name;
    int (*change)(const char* path);
};

const ChangeCase CHANGE_CASES[] = {
    {"owned_by_another_account", [](const char* path) { return chown(path, 65534, 65534); }},
    {"others_may_write", [](const char* path) { return chmod(path, 0666); }},
};

class ChangedList : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ChangedList, IsNotHonoured)
{
    Package package = MakePackage(GetParam().name);
    Launch launch = StartListing(package);
    std::string go = package.root + "\\go";
    launch.env.push_back({"ENGINE_PAUSE_FOR", go});
    std::thread change([&] {
        fs::path ready = HostPath(go + ".ready");
        for (int i = 0; i < 400 && !fs::exists(ready); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        EXPECT_EQ(0, GetParam().change(HostPath(ListPath(package)).c_str()));
        WriteFile(HostPath(go), "");
    });
    Outcome outcome = RunProgram(launch);
    change.join();
    EXPECT_TRUE(outcome.boxes.empty()) << outcome.output;
    EXPECT_EQ(0, outcome.exitCode);
    // The list and what it names stay; setup still removes itself.
    EXPECT_TRUE(fs::exists(HostPath(ListPath(package))));
    EXPECT_TRUE(fs::exists(HostPath(package.root + "\\data.txt")));
    EXPECT_EQ(Entries({"run.exe"}), ListTree(HostPath(package.folder)));
}

INSTANTIATE_TEST_SUITE_P(PlantedList, ChangedList, ::testing::ValuesIn(CHANGE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlantedList, WithASecondNameIsNotHonoured)
{
    Package package = MakePackage("second_name");
    Launch launch = StartListing(package);
    launch.env.push_back({"ENGINE_LIST_LINK", package.root + "\\link.txt"});
    Outcome outcome = RunProgram(launch);
    EXPECT_EQ(0, outcome.exitCode) << outcome.output;
    EXPECT_TRUE(fs::exists(HostPath(ListPath(package))));
    EXPECT_TRUE(fs::exists(HostPath(package.root + "\\data.txt")));
    EXPECT_EQ(Entries({"run.exe"}), ListTree(HostPath(package.folder)));
}

TEST(PlantedList, LeftBeforeTheEngineStartsIsRemovedUnread)
{
    // A list from a run that ended early, or planted: it names another
    // package's file, and this package's engine writes no list at all.
    Package package = MakePackage("stale_list");
    WriteFile(HostPath(package.root + "\\other package.txt"), "not this package's");
    WriteFile(HostPath(ListPath(package)), package.root + "\\other package.txt\n");
    Outcome outcome = RunProgram(StartSetup(package, ""));
    EXPECT_EQ(0, outcome.exitCode) << outcome.output;
    EXPECT_TRUE(fs::exists(HostPath(package.root + "\\other package.txt")));
    EXPECT_FALSE(fs::exists(HostPath(ListPath(package))));
}

TEST(PlantedList, LeftReadOnlyIsRemovedUnreadRunAfterRun)
{
    // As an engine that copies a prepared list from a disc leaves it.
    Package package = MakePackage("stale_read_only");
    WriteFile(HostPath(package.root + "\\victim.txt"), "not this package's");
    for (int run = 0; run < 2; ++run) {
        WriteFile(HostPath(ListPath(package)), package.root + "\\victim.txt\n");
        chmod(HostPath(ListPath(package)).c_str(), 0444);
        fs::copy_file(HostPath("C:\\bench\\setup.exe"), HostPath(package.folder + "\\setup.exe"),
                      fs::copy_options::overwrite_existing);
        Outcome outcome = RunProgram(StartSetup(package, ""));
        EXPECT_EQ(0, outcome.exitCode) << outcome.output;
        EXPECT_TRUE(fs::exists(HostPath(package.root + "\\victim.txt"))) << run;
        EXPECT_FALSE(fs::exists(HostPath(ListPath(package)))) << run;
        fs::create_directories(HostPath(package.folder));
    }
}

TEST(PlantedList, HeldOpenBeforeTheEngineIsNotHonouredAfterIt)
{
    // Someone holds the stale list while setup tries to remove it, and lets
    // go while the engine runs: the same file is still not this run's.
    Package package = MakePackage("stale_held");
    WriteFile(HostPath(package.root + "\\victim.txt"), "not this package's");
    WriteFile(HostPath(ListPath(package)), package.root + "\\victim.txt\n");
    Launch launch = StartSetup(package, "");
    std::string go = package.root + "\\go";
    launch.env.push_back({"ENGINE_PAUSE_FOR", go});
    HoldFile(ListPath(package), 1500);
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        WriteFile(HostPath(go), "");
    });
    Outcome outcome = RunProgram(launch);
    release.join();
    EXPECT_EQ(0, outcome.exitCode) << outcome.output;
    EXPECT_TRUE(fs::exists(HostPath(package.root + "\\victim.txt")));
    EXPECT_TRUE(fs::exists(HostPath(ListPath(package))));
}

std::string LockPath(const Package& package)
{
    return package.temp + "\\quarn_install_delete_list.lock";
}

// Anyone who may write the temporary folder may put a file at the lock's
// name, a hard link to another of their files among them: it is never
// written nor truncated, never waited for, and the package still goes.
TEST(PlantedLock, AHardLinkAtItsNameKeepsItsTargetsBytes)
{
    Package package = MakePackage("lock_hard_link");
    fs::path target = HostPath(package.root + "\\precious.txt");
    WriteFile(target, "precious bytes");
    fs::create_hard_link(target, HostPath(LockPath(package)));
    Launch launch = StartListing(package);
    launch.env.push_back({"SETUP_LOG", package.root + "\\setup.log"});
    Outcome outcome = RunProgram(launch);
    EXPECT_TRUE(outcome.boxes.empty()) << outcome.output;
    EXPECT_EQ(0, outcome.exitCode);
    EXPECT_EQ("precious bytes", ReadFile(target));
    EXPECT_EQ("precious bytes", ReadFile(HostPath(LockPath(package))));
    EXPECT_FALSE(fs::exists(HostPath(package.root + "\\data.txt")));
    EXPECT_FALSE(fs::exists(HostPath(package.folder)));
    EXPECT_NE(std::string::npos,
              ReadFile(HostPath(package.root + "\\setup.log"))
                  .find("delete list lock made or linked by an untrusted account, or no file: going on "
                        "without it"));
}

// A Unix symbolic link at the last name of a path setup deletes, reads or
// writes, as a plain user may leave one in a folder he may write: an
// elevated setup opens no file through it, so the file it leads to keeps
// its bytes, and the log says why. Wine opens such a link as the file it
// leads to even where the link itself is asked for, and names the handle
// after that file. setup runs as built to ask for administrator rights,
// which Wine 10 gives it (Wine 8 gives every program those rights).
struct LastNameLink {
    const char* name;
    std::string (*linkPath)(const Package& package);
    bool listing;  // the engine writes a list naming the data file and the link
    const char* logged;  // what the log says before the link's path
};

class LinkAtTheLastName : public ::testing::TestWithParam<LastNameLink> {};

TEST_P(LinkAtTheLastName, LeadsAnElevatedSetupNowhere)
{
    const LastNameLink& c = GetParam();
    Package package = MakePackage(std::string("last_name_") + c.name);
    fs::copy_file(HostPath("C:\\bench\\setup_elevated.exe"),
                  HostPath(package.folder + "\\setup.exe"), fs::copy_options::overwrite_existing);
    fs::path precious = HostPath(package.root + "\\precious.txt");
    WriteFile(precious, "precious bytes");
    std::string link = c.linkPath(package);
    fs::create_symlink(precious, HostPath(link));
    WriteFile(HostPath(package.root + "\\data.txt"), "package data");
    Launch launch = StartSetup(package, "");
    std::string log = package.root + "\\setup.log";
    launch.env.push_back({"SETUP_LOG", log});
    if (c.listing)
        GiveEngineList(launch, package, package.folder + "\\run.exe\n" + package.root
                                            + "\\data.txt\n" + link + "\n");
    Outcome outcome = RunProgram(launch);
    EXPECT_TRUE(outcome.boxes.empty()) << outcome.output;
    EXPECT_EQ(0, outcome.exitCode);
    EXPECT_LT(outcome.endedAfter, 6000);
    std::string text = ReadFile(HostPath(log));
    ASSERT_NE(std::string::npos, text.find("] redirection trust ")) << "not elevated: " << text;
    EXPECT_EQ("precious bytes", ReadFile(precious)) << text;
    EXPECT_TRUE(fs::is_symlink(HostPath(link))) << text;
    EXPECT_NE(std::string::npos, text.find(std::string("] ") + c.logged + link)) << text;
    // The package goes all the same, where its engine lists it.
    EXPECT_EQ(c.listing, !fs::exists(HostPath(package.root + "\\data.txt"))) << text;
    EXPECT_EQ(c.listing, !fs::exists(HostPath(package.folder))) << text;
}

const LastNameLink LAST_NAME_LINKS[] = {
    {"listed_file", [](const Package& p) { return p.root + "\\listed.txt"; }, true,
     "refused: reached through a link: "},
    {"delete_list", ListPath, false, "refused: reached through a link: "},
    {"side_list", [](const Package& p) { return ListPath(p) + ".1234"; }, true,
     "refused: reached through a link: "},
    {"lock", LockPath, true,
     "delete list lock made or linked by an untrusted account, or no file: going on without "
     "it: "},
};

INSTANTIATE_TEST_SUITE_P(Planted, LinkAtTheLastName, ::testing::ValuesIn(LAST_NAME_LINKS),
                         [](const auto& info) { return std::string(info.param.name); });

// A lock another account made, held open however it likes: a plain user
// must not keep a setup waiting. Held with read sharing it is judged and
// refused at once; held with no sharing at all, or kept delete pending,
// nobody can judge it, and it costs at most a moment. (Wine reads a file
// of another Unix owner as owned by an account setup does not trust.)
struct ForeignHold {
    const char* name;
    bool deleteSharing;
    bool deletePending;
    bool noSharing;
    const char* logLine;
};

class ForeignLock : public ::testing::TestWithParam<ForeignHold> {};

TEST_P(ForeignLock, IsNotWaitedFor)
{
    const ForeignHold& c = GetParam();
    Package package = MakePackage(std::string("lock_foreign_") + c.name);
    WriteFile(HostPath(LockPath(package)), "");
    ASSERT_EQ(0, chown(HostPath(LockPath(package)).c_str(), 65534, 65534));
    HoldFile(LockPath(package), 12000, c.deleteSharing, c.deletePending, c.noSharing);
    Launch launch = StartListing(package);
    std::string log = package.root + "\\setup.log";
    launch.env.push_back({"SETUP_LOG", log});
    Outcome outcome = RunProgram(launch);
    EXPECT_TRUE(outcome.boxes.empty()) << outcome.output;
    EXPECT_EQ(0, outcome.exitCode);
    EXPECT_LT(outcome.endedAfter, 6000);
    EXPECT_FALSE(fs::exists(HostPath(package.root + "\\data.txt")));
    EXPECT_FALSE(fs::exists(HostPath(package.folder)));
    std::string text = ReadFile(HostPath(log));
    // Wine 10 opens a file whose delete is pending, and judges it.
    bool judged = text.find("] delete list lock made or linked by an untrusted account")
        != std::string::npos;
    EXPECT_TRUE(judged || text.find(c.logLine) != std::string::npos) << text;
    std::smatch waited;
    if (std::regex_search(text, waited,
                          std::regex("milliseconds waited for the delete list lock: ([0-9]+)"))) {
        EXPECT_LT(std::stoi(waited[1]), 2600) << text;
    }
}

const ForeignHold FOREIGN_HOLDS[] = {
    {"held", false, false, false, "] delete list lock made or linked by an untrusted account"},
    {"held_with_no_sharing", false, false, true,
     "] delete list lock held so that nobody may read it: going on without it"},
    {"kept_delete_pending", true, true, false,
     "] delete list lock cannot be opened still, nobody can judge it: going on without it"},
    {"kept_delete_pending_with_no_sharing", false, true, true,
     "] delete list lock held so that nobody may read it: going on without it"},
};

INSTANTIATE_TEST_SUITE_P(PlantedLock, ForeignLock, ::testing::ValuesIn(FOREIGN_HOLDS),
                         [](const auto& info) { return std::string(info.param.name); });

// On Windows a plain start of an engine whose manifest asks for
// administrator rights is refused with "elevation required" (740), and setup
// goes through the shell's elevation instead (its arguments are checked on
// the host). Wine's processes already have those rights, and Wine starts
// such an engine directly: what it can show is that the engine runs from
// setup's folder with its exact command line.
TEST(Elevation, AnEngineThatAsksForAdministratorRightsRuns)
{
    Package package = MakePackage("admin_engine");
    fs::copy_file(HostPath("C:\\bench\\admin_engine.exe"), HostPath(package.folder + "\\run.exe"),
                  fs::copy_options::overwrite_existing);
    Launch launch = StartSetup(package, "+/quiet");
    GiveEngineList(launch, package, package.folder + "\\run.exe\n");
    ExpectCleanRun(package, launch, "run.exe --install /quiet");
}

struct StationCase {
    const char* name;
    std::string program;   // in C:\bench, or "package" for a package's setup
    std::string tail;
    std::string exitCode;  // the engine's
    long expected;
    std::string event;     // what Wine's event log shows instead of the box, or ""
    std::string note = ""; // the box's note, beside it in the event
};

// Wine's event log writes each event's text on its debug channel, errors
// as "err", warnings as "warn" and the rest as "trace".
const StationCase STATION_CASES[] = {
    {"engine_fails", "package", "", "3", 1, "err:eventlog:ReportEventW L\"Setup is not successful",
     "The engine run.exe ended with 3 (0x00000003)."},
    {"engine_missing", "package", "", "missing", 1,
     "err:eventlog:ReportEventW L\"LastError(00000002)\""},
    {"arguments_too_long", "package", "+" + std::string(600, 'a'), "0", 1,
     "err:eventlog:ReportEventW L\"The arguments are too long.\""},
    {"message", "setup.exe", "=Hello", "0", 0, "trace:eventlog:ReportEventW L\"Hello\""},
    {"open_fails", "setup.exe", "%C:\\missing.txt", "0", 0,
     "warn:eventlog:ReportEventW L\"Error running ShellExecute(C:\\\\missing.txt)\""},
    {"popper", "Kestrowind.exe", "Hello", "0", 0, ""},
};

// Runs a case where nobody sees a box: on a hidden station, or with
// SETUP_QUIET set on the visible one.
static void ExpectNoBoxAndAnEvent(const StationCase& c, bool quiet)
{
    Launch launch;
    std::string name = std::string(quiet ? "quiet_" : "station_") + c.name;
    if (c.program == "package") {
        Package package = MakePackage(name);
        if (c.exitCode == "missing")
            fs::remove(HostPath(package.folder + "\\run.exe"));
        launch = StartSetup(package, c.tail, c.exitCode);
    } else {
        launch = {"C:\\bench\\" + c.program, c.program + " " + c.tail};
    }
    if (quiet)
        launch.env.push_back({"SETUP_QUIET", "1"});
    else
        launch.desktop = "hidden_" + name + "\\desk";
    launch.wineDebug = "+eventlog";
    Outcome outcome = RunProgram(launch);
    ASSERT_FALSE(outcome.timedOut) << outcome.output;
    EXPECT_TRUE(outcome.boxes.empty()) << outcome.output;
    EXPECT_EQ(c.expected, outcome.exitCode);
    // The text nobody could see goes to the event log instead.
    if (!c.event.empty()) {
        EXPECT_NE(std::string::npos, outcome.output.find(c.event)) << outcome.output;
        // Wine 8 writes the event's text whole; Wine 10 line by line.
        EXPECT_NE(std::string::npos, outcome.output.find(c.note)) << outcome.output;
    } else {
        EXPECT_EQ(std::string::npos, outcome.output.find("ReportEventW")) << outcome.output;
    }
}

class HiddenStation : public ::testing::TestWithParam<StationCase> {};

// A window station made without the visible flag, as a service or a
// process in session 0 has: every box is skipped, the program ends by
// itself with the code it would have ended with after the box, and no box
// appears on the desktop the launcher watches.
TEST_P(HiddenStation, ShowsNoBoxAndEndsByItself)
{
    ExpectNoBoxAndAnEvent(GetParam(), false);
}

INSTANTIATE_TEST_SUITE_P(Stations, HiddenStation, ::testing::ValuesIn(STATION_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// SETUP_QUIET, for an unattended run in a user's session: setup shows no
// box on the visible desktop either, writes each box's text to the event
// log, and ends with the codes it would have ended with after the box; an
// engine's 1618 passes on, so that a deployment tool tries again.
const StationCase QUIET_CASES[] = {
    {"engine_fails", "package", "", "1603", 1, "err:eventlog:ReportEventW L\"Setup is not successful",
     "The engine run.exe ended with 1603 (0x00000643)."},
    {"engine_busy", "package", "", "1618", 1618,
     "err:eventlog:ReportEventW L\"Setup is not successful",
     "The engine run.exe ended with 1618 (0x00000652)."},
    {"message", "setup.exe", "=Hello", "0", 0, "trace:eventlog:ReportEventW L\"Hello\""},
};

class QuietRun : public ::testing::TestWithParam<StationCase> {};

TEST_P(QuietRun, ShowsNoBoxAndWritesTheEvent)
{
    ExpectNoBoxAndAnEvent(GetParam(), true);
}

INSTANTIATE_TEST_SUITE_P(Quiet, QuietRun, ::testing::ValuesIn(QUIET_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Deployment tools spell "on" in their own way: any value but 0 keeps every
// box away, and 0 lets the box show.
TEST(QuietSetting, AnyValueButZeroKeepsTheBoxAway)
{
    const struct { const char* value; bool boxShown; } cases[] = {
        {"1", false}, {"yes", false}, {"true", false}, {"0", true},
    };
    for (const auto& c : cases) {
        Launch launch{"C:\\bench\\setup.exe", "setup.exe =Hello"};
        launch.env.push_back({"SETUP_QUIET", c.value});
        Outcome outcome = RunProgram(launch);
        EXPECT_EQ(0, outcome.exitCode) << c.value;
        EXPECT_EQ(c.boxShown ? 1u : 0u, outcome.boxes.size()) << c.value << outcome.output;
    }
}

}  // namespace
