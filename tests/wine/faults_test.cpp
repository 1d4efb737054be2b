// Hostile input and faults: whatever the engine does, whatever its delete
// list holds and whatever is typed after setup, nothing crashes and nothing
// disappears that the run was not meant to remove.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include "bench.h"
#include "package.h"

namespace {

struct EngineFaultCase {
    const char* name;
    void (*prepare)(Package& package, Launch& launch);
    Box box;
};

class EngineFault : public ::testing::TestWithParam<EngineFaultCase> {};

TEST_P(EngineFault, IsReportedAndRemovesNothing)
{
    const EngineFaultCase& c = GetParam();
    Package package = MakePackage(c.name);
    Launch launch = StartSetup(package, "");
    // A list from an earlier run is never read: it is removed before the
    // engine starts, and a failing engine writes none here.
    WriteFile(HostPath(package.temp + "\\quarn_install_delete_list.txt"), package.folder + "\\setup.exe\n");
    c.prepare(package, launch);
    std::set<std::string> before = ListTree(HostPath(package.root));
    before.erase("tmp/quarn_install_delete_list.txt");
    Outcome outcome = RunProgram(launch);
    ASSERT_FALSE(outcome.timedOut) << outcome.output;
    EXPECT_EQ(std::vector<Box>{c.box}, outcome.boxes) << outcome.output;
    EXPECT_EQ(1, outcome.exitCode);
    // Where no engine of the package runs, no record appears either.
    EXPECT_EQ(before, ListTree(HostPath(package.root)));
}

const EngineFaultCase ENGINE_FAULT_CASES[] = {
    {"engine_crashes",
     [](Package& package, Launch& launch) {
         launch.env.push_back({"ENGINE_CRASH", "1"});
         // The engine records its start before it crashes.
         WriteFile(HostPath(package.record), "");
     },
     FAILED_BOX},
    {"engine_is_a_text_file",
     [](Package& package, Launch&) {
         WriteFile(HostPath(package.folder + "\\run.exe"), "This is not a program.\r\n");
     },
     // Under the code, the system's own words; Wine's keep their "%1", as
     // Windows' would ("%1 is not a valid Win32 application.").
     {"Setup Failure", "LastError(000000c1)\r\nBad EXE format for %1.", "OK", "none"}},
    // Started by its bare name, a missing engine would be looked for on the
    // search path too; setup names its own folder's run.exe.
    {"engine_missing_but_decoy_on_path",
     [](Package& package, Launch& launch) {
         fs::remove(HostPath(package.folder + "\\run.exe"));
         fs::create_directories(HostPath(package.root + "\\decoy"));
         fs::copy_file(HostPath("C:\\bench\\engine.exe"), HostPath(package.root + "\\decoy\\run.exe"));
         launch.env.push_back({"PATH", package.root + "\\decoy;C:\\windows\\system32;C:\\windows"});
     },
     {"Setup Failure", "LastError(00000002)\r\nFile not found.", "OK", "none"}},
};

INSTANTIATE_TEST_SUITE_P(Faults, EngineFault, ::testing::ValuesIn(ENGINE_FAULT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A delete list against a folder of data files: which files must remain.
struct ListCase {
    const char* name;
    std::string list;                 // "{data}" stands for C:\<case>\data
    std::set<std::string> remaining;  // of a.txt, b.txt, ro.txt, held.txt, sub/
};


const std::set<std::string> ALL_DATA = {"a.txt", "b.txt", "held.txt", "ro.txt", "sub/"};

std::string TenKilobytesOfLines()
{
    std::string list = "{data}\\a.txt\n";
    while (list.size() < 10000)
        list += "C:\\nothing\\" + std::string(80, 'n') + "\n";
    return list + "{data}\\b.txt\n";  // far behind the first read
}

const ListCase LIST_CASES[] = {
    {"names_a_folder", "{data}\\sub\n{data}\\a.txt\n", {"b.txt", "held.txt", "ro.txt", "sub/"}},
    // The engine asked for exactly that file: its read-only mark is cleared.
    {"names_a_read_only_file", "{data}\\ro.txt\n", {"a.txt", "b.txt", "held.txt", "sub/"}},
    {"names_a_file_in_use", "{data}\\held.txt\n{data}\\b.txt\n", {"a.txt", "held.txt", "ro.txt", "sub/"}},
    {"names_nonexistent_files", "C:\\no\\such.txt\n\n{data}\\zzz\n", ALL_DATA},
    {"line_of_300_characters", std::string(300, 'L') + "\n{data}\\a.txt", {"b.txt", "held.txt", "ro.txt", "sub/"}},
    // The whole list is read, however long.
    {"ten_kilobytes_of_lines", TenKilobytesOfLines(), {"held.txt", "ro.txt", "sub/"}},
    {"nul_bytes", std::string("{data}\\a.txt\0\0{data}\\b.txt\0", 28), {"held.txt", "ro.txt", "sub/"}},
    {"only_line_feeds", "\n\n\n\n", ALL_DATA},
    // Passed on as they stand: a leading blank makes a relative name that
    // matches nothing, while the system itself drops trailing blanks from a
    // file name, so "b.txt " is b.txt.
    {"blank_around_a_name", " {data}\\a.txt\n{data}\\b.txt \n", {"a.txt", "held.txt", "ro.txt", "sub/"}},
};

class DeleteListFault : public ::testing::TestWithParam<ListCase> {};

TEST_P(DeleteListFault, DeletesOnlyWhatIsNamedAndDeletable)
{
    const ListCase& c = GetParam();
    Package package = MakePackage(c.name);
    std::string data = package.root + "\\data";
    for (const char* file : {"a.txt", "b.txt", "ro.txt", "held.txt"})
        WriteFile(HostPath(data + "\\" + file), file);
    fs::create_directories(HostPath(data + "\\sub"));
    chmod(HostPath(data + "\\ro.txt").c_str(), 0444);  // Wine shows this as read-only

    // Another process keeps held.txt open without delete sharing.
    HoldFile(data + "\\held.txt", 8000);

    Launch launch = StartSetup(package, "");
    GiveEngineList(launch, package, Fill(c.list, data));
    Outcome outcome = RunProgram(launch);
    EXPECT_TRUE(outcome.boxes.empty()) << outcome.output;
    EXPECT_EQ(0, outcome.exitCode);
    EXPECT_EQ(c.remaining, ListTree(HostPath(data)));
    EXPECT_FALSE(fs::exists(HostPath(package.temp + "\\quarn_install_delete_list.txt")));
    chmod(HostPath(data + "\\ro.txt").c_str(), 0644);
}

INSTANTIATE_TEST_SUITE_P(Faults, DeleteListFault, ::testing::ValuesIn(LIST_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DeleteListFault, TakesARelativeNameFromTheProgramFolder)
{
    Package package = MakePackage("relative_name");
    WriteFile(HostPath(package.folder + "\\notes.txt"), "package file");
    WriteFile(HostPath(package.root + "\\notes.txt"), "where setup was started");
    // Keep the program folder, so what happened in it can be seen.
    WriteFile(HostPath(package.folder + "\\keep.dat"), "");
    Launch launch = StartSetup(package, "");
    GiveEngineList(launch, package, "notes.txt\n");
    Outcome outcome = RunProgram(launch);
    EXPECT_EQ(0, outcome.exitCode) << outcome.output;
    EXPECT_EQ(Entries({"keep.dat", "run.exe"}), ListTree(HostPath(package.folder)));
    EXPECT_TRUE(fs::exists(HostPath(package.root + "\\notes.txt")));
}

struct LongTailCase {
    const char* name;
    std::string tail;
    std::vector<Box> boxes;
    long exitCode;
    bool removed;  // setup.exe gone afterwards
};

const std::string HUGE(32000, 'q');

const LongTailCase LONG_TAIL_CASES[] = {
    {"install", "+" + HUGE,
     {{"Setup Failure", "The arguments are too long.", "OK", "none"}}, 1, false},
    {"uninstall", "-" + HUGE, {}, 0, true},
    {"message", "=" + HUGE, {{"setup.exe", std::string(255, 'q'), "OK", "none"}}, 0, false},
    // Wine's own ShellExecuteA faults on names of about 1,000 characters;
    // setup hands the name over whole, as Windows expects.
    {"open", "%C:\\" + std::string(900, 'q'),
     {{"ShellExecute", "Error running ShellExecute(C:\\" + std::string(900, 'q') + ")", "OK", "icon"}}, 0,
     false},
    {"worker", "7" + HUGE, {}, 87, false},
    {"worker_quoted", "7 \"" + HUGE + "\"", {}, 87, false},
};

class LongTail : public ::testing::TestWithParam<LongTailCase> {};

TEST_P(LongTail, EndsNormally)
{
    const LongTailCase& c = GetParam();
    Package package = MakePackage(std::string("long_") + c.name);
    Launch launch = StartSetup(package, c.tail);
    GiveEngineList(launch, package, package.folder + "\\run.exe\n");
    Outcome outcome = RunProgram(launch);
    ASSERT_FALSE(outcome.timedOut) << outcome.output;
    EXPECT_EQ(c.boxes, outcome.boxes);
    EXPECT_EQ(c.exitCode, outcome.exitCode);
    EXPECT_EQ(!c.removed, fs::exists(HostPath(package.folder + "\\setup.exe")));
}

INSTANTIATE_TEST_SUITE_P(Faults, LongTail, ::testing::ValuesIn(LONG_TAIL_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A program started from a downloads folder must not load a library planted
// there under a system library's name: its first act limits the process's
// library search to the system folder, which also covers the libraries that
// system libraries load later by name (the box's uxtheme.dll among them).
// Under Wine the themed box of Common Controls 6 has Wine's loader look for
// uxtheme.dll beside the program whatever that limit says (Windows keeps to
// it), so a planted file no longer shows the limit: Wine's trace of the
// calls does, and shows it made before the box.
TEST(LibrarySearch, IsLimitedToTheSystemFolderBeforeAnyBox)
{
    for (std::string program : {"setup.exe", "Kestrowind.exe"}) {
        std::string folder = FreshFolder("downloads");
        fs::copy_file(HostPath("C:\\bench\\" + program), HostPath(folder + "\\" + program));
        Launch launch{folder + "\\" + program, program + " =hello", folder};
        launch.wineDebug = "+relay";
        Outcome outcome = RunProgram(launch);
        EXPECT_EQ(1u, outcome.boxes.size()) << program;
        EXPECT_EQ(0, outcome.exitCode) << program;
        size_t limit = outcome.output.find("SetDefaultDllDirectories(00000800)");
        size_t box = outcome.output.find("MessageBoxW(");
        EXPECT_NE(std::string::npos, limit) << program;
        EXPECT_NE(std::string::npos, box) << program;
        EXPECT_LT(limit, box) << program;
    }
}

TEST(TemporaryFolder, WithNonAsciiLettersWorks)
{
    Package package = MakePackage("non_ascii_temp", "Apps\\Tool", "Tëmp Ärger");
    Launch launch = StartSetup(package, "");
    GiveEngineList(launch, package, package.folder + "\\run.exe\n");
    Outcome outcome = RunProgram(launch);
    EXPECT_EQ(0, outcome.exitCode) << outcome.output;
    EXPECT_EQ(Entries({"list.txt", "record.txt", "Tëmp Ärger/"}), ListTree(HostPath(package.root)));
}

}  // namespace
