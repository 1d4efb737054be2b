// The sample engines package authors start from, each placed as run.exe
// beside setup in a folder whose name the ANSI code page cannot hold: they
// write their delete list as UTF-16 with a byte order mark, so every
// listed file goes, and a look-alike folder's files stay.
#include <gtest/gtest.h>
#include "bench.h"
#include "package.h"

namespace {

struct SampleCase {
    const char* name;
    std::string engine;  // on this machine; empty: not built here
};

class SampleEngine : public ::testing::TestWithParam<SampleCase> {};

TEST_P(SampleEngine, InstallsAndRemovesInAFolderTheCodePageCannotHold)
{
    const SampleCase& c = GetParam();
    if (c.engine.empty())
        GTEST_SKIP() << "makensis was not found when the tests were configured";
    for (std::string tail : {std::string(""), std::string("-")}) {
        Package package = MakePackage(std::string(c.name) + (tail.empty() ? "_install" : "_remove"),
                                      "Łódź 😀\\App");
        fs::copy_file(c.engine, HostPath(package.folder + "\\run.exe"),
                      fs::copy_options::overwrite_existing);
        WriteFile(HostPath(package.folder + "\\readme.txt"), "Sample package");
        // What an ANSI engine would have named: another folder's files.
        std::string lookalike = package.root + "\\Lódz\\App";
        WriteFile(HostPath(lookalike + "\\run.exe"), "another package");
        WriteFile(HostPath(lookalike + "\\readme.txt"), "another package");
        Outcome outcome = RunProgram(StartSetup(package, tail));
        ASSERT_FALSE(outcome.timedOut) << outcome.output;
        EXPECT_TRUE(outcome.boxes.empty()) << outcome.output;
        EXPECT_EQ(0, outcome.exitCode) << tail;
        EXPECT_EQ(Entries({"Lódz/", "Lódz/App/", "Lódz/App/readme.txt", "Lódz/App/run.exe",
                           "tmp/"}),
                  ListTree(HostPath(package.root)))
            << tail;
        EXPECT_EQ(tail.empty(), fs::exists(HostPath("C:\\SampleApp\\hello.txt"))) << tail;
    }
}

const SampleCase SAMPLE_CASES[] = {
    {"nsis", NSIS_ENGINE},
    {"cpp", SAMPLE_ENGINE},
};

INSTANTIATE_TEST_SUITE_P(Samples, SampleEngine, ::testing::ValuesIn(SAMPLE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
