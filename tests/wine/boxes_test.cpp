// What a user sees from Kestrowind and from setup's = and % commands, and
// how both programs read their own command line.
#include <gtest/gtest.h>
#include "bench.h"

namespace {

const std::string KESTROWIND = "C:\\bench\\Kestrowind.exe";
const std::string SETUP = "C:\\bench\\setup.exe";

Box Popper(const std::string& text)
{
    return {"Kestrowind", text, "OK", "none"};
}

struct BoxCase {
    const char* name;
    std::string app;
    std::string cmdline;
    Box box;
};

class BoxTable : public ::testing::TestWithParam<BoxCase> {
protected:
    // Copies of Kestrowind where the entry cases start it.
    static void SetUpTestSuite()
    {
        for (const std::string& folder :
             std::vector<std::string>{"C:\\bench\\dir with blank", "C:\\bench\\Ärger"}) {
            fs::create_directories(HostPath(folder));
            fs::copy_file(HostPath(KESTROWIND), HostPath(folder + "\\Kestrowind.exe"),
                          fs::copy_options::overwrite_existing);
        }
    }
};

TEST_P(BoxTable, ShowsOneBoxAndEndsWithZero)
{
    const BoxCase& c = GetParam();
    Outcome outcome = RunProgram({c.app, c.cmdline});
    ASSERT_FALSE(outcome.timedOut) << outcome.output;
    EXPECT_EQ(std::vector<Box>{c.box}, outcome.boxes) << outcome.output;
    EXPECT_EQ(0, outcome.exitCode);
}

const std::string LONG_TEXT = std::string(300, 'w');

const BoxCase BOX_CASES[] = {
    {"popper_hello", KESTROWIND, "Kestrowind.exe Hello", Popper("Hello\n")},
    {"popper_no_argument", KESTROWIND, "Kestrowind.exe", Popper("\n")},
    {"popper_percent_shown", KESTROWIND, "Kestrowind.exe 50% done %s %d", Popper("50% done %s %d\n")},
    {"popper_non_ascii", KESTROWIND, "Kestrowind.exe Ärger über Öl", Popper("Ärger über Öl\n")},
    {"popper_254_fits_exactly", KESTROWIND, "K " + std::string(254, 'x'),
     Popper(std::string(254, 'x') + "\n")},
    {"popper_300_cut_to_255", KESTROWIND, "K " + LONG_TEXT, Popper(std::string(255, 'w'))},
    {"popper_32000_cut_to_255", KESTROWIND, "K " + std::string(32000, 'y'),
     Popper(std::string(255, 'y'))},
    // The real entry path: the tail behind names written every way.
    {"entry_quoted_path_with_blanks", "C:\\bench\\dir with blank\\Kestrowind.exe",
     "\"C:\\bench\\dir with blank\\Kestrowind.exe\" +abc", Popper("+abc\n")},
    {"entry_quote_then_text", KESTROWIND, "\"C:\\bench\\Kestrowind.exe\"=Hello", Popper("=Hello\n")},
    {"entry_unquoted_name_and_tab", KESTROWIND, "Kestrowind.exe \t -", Popper("-\n")},
    {"entry_leading_blank", KESTROWIND, " Kestrowind.exe =x", Popper("Kestrowind.exe =x\n")},
    {"entry_unquoted_non_ascii_path", "C:\\bench\\Ärger\\Kestrowind.exe",
     "C:\\bench\\Ärger\\Kestrowind.exe Hallo", Popper("Hallo\n")},
    {"entry_trailing_blanks_kept", KESTROWIND, "Kestrowind.exe a  ", Popper("a  \n")},
    // setup's = command: "%s" alone, no line feed.
    {"message_text", SETUP, "setup.exe =Hello", {"setup.exe", "Hello", "OK", "none"}},
    {"message_empty", SETUP, "setup.exe =", {"setup.exe", "", "OK", "none"}},
    // As deployment tools quote an argument that holds a blank.
    {"message_quoted", SETUP, "setup.exe \"=Hello world\"", {"setup.exe", "Hello world", "OK", "none"}},
    {"message_percent_literal", SETUP, "setup.exe =50% done", {"setup.exe", "50% done", "OK", "none"}},
    {"message_300_cut_to_255", SETUP, "setup.exe =" + LONG_TEXT,
     {"setup.exe", std::string(255, 'w'), "OK", "none"}},
    {"message_non_ascii", SETUP, "setup.exe =Grüße", {"setup.exe", "Grüße", "OK", "none"}},
    // setup's % command with nothing to open: a warning, still exit 0.
    {"open_missing_file", SETUP, "setup.exe %C:\\missing.txt",
     {"ShellExecute", "Error running ShellExecute(C:\\missing.txt)", "OK", "icon"}},
    {"open_quotes_passed_whole", SETUP, "setup.exe %\"C:\\no such\\file.txt\" arg",
     {"ShellExecute", "Error running ShellExecute(\"C:\\no such\\file.txt\" arg)", "OK", "icon"}},
};

INSTANTIATE_TEST_SUITE_P(Boxes, BoxTable, ::testing::ValuesIn(BOX_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

class Programs : public ::testing::Test {};

TEST_F(Programs, OpenLooksUpARelativeNameFromTheInheritedFolder)
{
    std::string folder = FreshFolder("opencase");
    fs::copy_file(HostPath("C:\\bench\\engine.exe"), HostPath(folder + "\\tool.exe"));
    Launch launch{SETUP, "setup.exe %tool.exe", folder};
    launch.tree = true;
    launch.env = {{"ENGINE_RECORD", folder + "\\record.txt"}};
    Outcome outcome = RunProgram(launch);
    EXPECT_TRUE(outcome.boxes.empty()) << outcome.output;
    EXPECT_EQ(0, outcome.exitCode);
    // How the shell writes the program's command line is its own affair;
    // that it ran the file from the inherited folder is ours.
    std::string record = ReadFile(HostPath(folder + "\\record.txt"));
    EXPECT_NE(std::string::npos, record.find("tool.exe")) << record;
    EXPECT_NE(std::string::npos, record.find("\ncwd=C:\\x5copencase\n")) << record;
}

// setup loads USER32 and SHELL32 only where a path uses them: an install
// without a box pays for neither.
TEST_F(Programs, ImportOnlySystemLibraries)
{
    // The file's imports, whichever Wine runs it; the build machine's tool
    // reads them (tools/wine10.sh's chroot has none).
    if (Shell("command -v x86_64-w64-mingw32-objdump >/dev/null") != 0)
        GTEST_SKIP() << "no x86_64-w64-mingw32-objdump here; programs_x64 checks the imports";
    for (const char* program : {"setup.exe", "Kestrowind.exe"}) {
        std::string command = "x86_64-w64-mingw32-objdump -p '" WINDOWS_BIN_DIR "/"
            + std::string(program) + "' | grep 'DLL Name' | sort | tr -d '\\t\\n '";
        FILE* pipe = popen(command.c_str(), "r");
        char found[512] = "";
        fgets(found, sizeof found, pipe);
        pclose(pipe);
        std::string expected = std::string(program) == "setup.exe"
            ? "DLLName:ADVAPI32.dllDLLName:KERNEL32.dll"
            : "DLLName:KERNEL32.dllDLLName:USER32.dll";
        EXPECT_EQ(expected, found) << program;
    }
}

}  // namespace
