// Folder names, arguments, texts and delete lists beyond the ANSI code page
// (1252 here): Cyrillic, Chinese and letters beyond U+FFFF.
#include <gtest/gtest.h>
#include "bench.h"
#include "package.h"

namespace {

const std::string UTF8_MARK = "\xef\xbb\xbf";
const std::string UTF16_MARK = "\xff\xfe";

// UTF-8 as UTF-16 LE bytes, for lists that common tools save as "Unicode".
std::string Utf16Bytes(const std::string& utf8)
{
    std::string bytes;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = utf8[i];
        unsigned length = c < 0x80 ? 1 : c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : 2;
        char32_t letter = length == 1 ? c : c & (0x3f >> (length - 1));
        for (unsigned k = 1; k < length; ++k)
            letter = letter << 6 | (utf8[i + k] & 0x3f);
        i += length;
        auto unit = [&](char32_t u) {
            bytes += (char)(u & 0xff);
            bytes += (char)(u >> 8);
        };
        if (letter >= 0x10000) {
            unit(0xd800 + ((letter - 0x10000) >> 10));
            unit(0xdc00 + ((letter - 0x10000) & 0x3ff));
        } else {
            unit(letter);
        }
    }
    return bytes;
}

struct NameCase {
    const char* name;
    std::string programFolder;  // below C:\<case>
    std::string temp;
    std::string argument;       // behind "+"
    std::string dataFile;       // in C:\<case>, named in the delete list
};

const NameCase NAME_CASES[] = {
    {"cyrillic", "Пакет\\Программа", "Временные файлы", "/каталог=\"C:\\Программы\\Пакет\"",
     "данные.txt"},
    {"chinese", "软件包\\程序", "临时文件", "/目录=\"C:\\程序\"", "数据.txt"},
    {"beyond_the_basic_plane", "Paket 😀\\App 🎁", "tmp 🙂", "/name=😀 Grüße", "😀.txt"},
};

class UnicodeNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(UnicodeNames, InstallAndRemovalRunEndToEnd)
{
    const NameCase& c = GetParam();
    for (std::string tail : {"+" + c.argument, std::string("-")}) {
        Package package = MakePackage(c.name, c.programFolder, c.temp);
        std::string data = package.root + "\\" + c.dataFile;
        WriteFile(HostPath(data), "package data");
        Launch launch = StartSetup(package, tail);
        GiveEngineList(launch, package, UTF8_MARK + package.folder + "\\run.exe\n" + data + "\n");
        Outcome outcome = RunProgram(launch);
        ASSERT_FALSE(outcome.timedOut) << outcome.output;
        EXPECT_TRUE(outcome.boxes.empty()) << outcome.output;
        EXPECT_EQ(0, outcome.exitCode);
        // A Unicode engine reads the letters exactly; an ANSI one, as ever,
        // the code page's '?' for each letter it lacks.
        std::string engineCommand = tail == "-" ? "run.exe --uninstall" : "run.exe --install " + c.argument;
        EXPECT_EQ(Record(engineCommand, package.folder), ReadFile(HostPath(package.record)));
        // setup, its folder and its emptied parent are gone, and so are the
        // listed file, the list and the temporary copy.
        EXPECT_EQ(Entries({"list.txt", "record.txt", c.temp + "/"}), ListTree(HostPath(package.root)))
            << tail;
    }
}

INSTANTIATE_TEST_SUITE_P(Names, UnicodeNames, ::testing::ValuesIn(NAME_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

struct ListCase {
    const char* name;
    std::string list;                 // "{data}" stands for C:\<case>\data
    std::set<std::string> remaining;  // of the files made in data
};

const std::set<std::string> LIST_FILES = {"Grüße.txt", "Пакет.txt", "中文.txt", "😀.txt",
                                          "a\xef\xbf\xbd.txt", "b.txt"};


const ListCase LIST_CASES[] = {
    // ANSI, as lists always were: outside setup's folder, only plain ASCII
    // lines are honoured, since the letters beyond it may have been the
    // console's OEM code page.
    {"ansi", Ansi("{data}\\Grüße.txt\n{data}\\b.txt"),
     {"a\xef\xbf\xbd.txt", "Grüße.txt", "Пакет.txt", "中文.txt", "😀.txt"}},
    // A carriage return before a line feed ends the line with it.
    {"utf8", UTF8_MARK + "{data}\\Пакет.txt\n{data}\\中文.txt\r\n{data}\\😀.txt\n",
     {"Grüße.txt", "a\xef\xbf\xbd.txt", "b.txt"}},
    {"utf16", UTF16_MARK + Utf16Bytes("{data}\\Пакет.txt\n{data}\\中文.txt") + std::string(2, '\0')
                  + Utf16Bytes("{data}\\😀.txt\n{data}\\Grüße.txt"),
     {"a\xef\xbf\xbd.txt", "b.txt"}},
    // "a\xff.txt" is no UTF-8: never deleted as "a<replacement>.txt".
    {"utf8_invalid_line", UTF8_MARK + "{data}\\a\xff.txt\n{data}\\b.txt\n",
     {"Grüße.txt", "a\xef\xbf\xbd.txt", "Пакет.txt", "中文.txt", "😀.txt"}},
    // Without its mark, a list that is valid UTF-8 and not plain ASCII is
    // UTF-8, as PowerShell 7 and many tools write it.
    {"utf8_without_mark", "{data}\\Пакет.txt\n{data}\\b.txt\n",
     {"Grüße.txt", "a\xef\xbf\xbd.txt", "中文.txt", "😀.txt"}},
    // One letter of the code page that is no UTF-8 makes it ANSI text.
    {"ansi_with_a_utf8_lookalike", Ansi("{data}\\Grüße.txt\n") + "{data}\\Пакет.txt\n",
     {"a\xef\xbf\xbd.txt", "Grüße.txt", "Пакет.txt", "中文.txt", "😀.txt", "b.txt"}},
};

class ListEncodings : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListEncodings, DeleteWhatTheirLinesName)
{
    const ListCase& c = GetParam();
    Package package = MakePackage(std::string("list_") + c.name);
    std::string data = package.root + "\\data";
    for (const std::string& file : LIST_FILES)
        WriteFile(HostPath(data + "\\" + file), file);
    Launch launch = StartSetup(package, "");
    // The list's own text: "{data}" is filled in its encoding.
    std::string list = c.list;
    std::string marker = Utf16Bytes("{data}");
    for (size_t at; (at = list.find(marker)) != std::string::npos;)
        list.replace(at, marker.size(), Utf16Bytes(data));
    GiveEngineList(launch, package, Fill(list, data));
    Outcome outcome = RunProgram(launch);
    EXPECT_TRUE(outcome.boxes.empty()) << outcome.output;
    EXPECT_EQ(0, outcome.exitCode);
    EXPECT_EQ(c.remaining, ListTree(HostPath(data)));
    EXPECT_FALSE(fs::exists(HostPath(package.temp + "\\quarn_install_delete_list.txt")));
}

INSTANTIATE_TEST_SUITE_P(Lists, ListEncodings, ::testing::ValuesIn(LIST_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ListEncodings, AUtf16NameEndingInALetterWithACarriageReturnByteKeepsIt)
{
    // "č" is U+010D and "不" U+4E0D: their low byte is a carriage return.
    Package package = MakePackage("list_cr_byte");
    std::string data = package.root + "\\data\\";
    for (const char* name : {"xč", "x", "y不", "y"})
        WriteFile(HostPath(data + name), name);
    Launch launch = StartSetup(package, "");
    GiveEngineList(launch, package,
                   UTF16_MARK + Utf16Bytes(data + "xč\r\n" + data + "y不\r\n"));
    Outcome outcome = RunProgram(launch);
    EXPECT_EQ(0, outcome.exitCode) << outcome.output;
    EXPECT_EQ(Entries({"x", "y"}), ListTree(HostPath(data)));
}

// A list in some 8-bit code page is read line by line: a line inside
// setup's own folder is honoured, one elsewhere only in plain ASCII from a
// folder the ANSI code page holds. Each case's package lies in its folder,
// beside a look-alike folder with another package's files.
struct EightBitCase {
    const char* name;
    const char* folder;     // the package's folder below the case's root (UTF-8)
    const char* lookalike;  // what the engine's names turn into (UTF-8)
    std::string list;       // "{package}", "{lookalike}": the two folders (UTF-8)
    bool ansi;              // the list is written in the ANSI code page, else as it stands
    std::set<std::string> packageLeft;
    std::string logged;     // a line the log must hold
};

const std::set<std::string> ALL_LEFT = {"readme.txt", "run.exe", "setup.exe"};
const std::string REFUSED = "line refused: an 8-bit list names it outside setup's folder";

const EightBitCase EIGHT_BIT_CASES[] = {
    // "Łódź" turns into "Lódz": letters of the code page, but not plain ASCII.
    {"lookalike", "Łódź", "Lódz", "{lookalike}\\run.exe\r\n{lookalike}\\readme.txt\r\n", true,
     ALL_LEFT, REFUSED},
    // "Łodź" turns into plain ASCII "Lodz", which the code page holds too.
    {"ascii_lookalike", "Łodź", "Lodz", "{lookalike}\\run.exe\r\n{lookalike}\\readme.txt\r\n",
     false, ALL_LEFT, REFUSED},
    // "echo %~dp0run.exe > list" in a batch engine writes the console's OEM
    // code page (850 here): "Ärger Ü" is read as "Žrger š" in code page 1252.
    {"oem", "Ärger Ü", "Žrger š", "C:\\list_8bit_oem\\\x8erger \x9a\\run.exe\r\n", false,
     ALL_LEFT, REFUSED},
    // Relative lines name files in setup's own folder, whatever its name.
    {"relative_from_cyrillic", "Пакет", "Pa", "run.exe\r\nreadme.txt\r\n", false, {},
     "deleted: "},
    // Absolute lines inside setup's folder, in letters of the code page.
    {"inside", "Grüße", "Grusse", "{package}\\run.exe\r\n{package}\\readme.txt\r\n", true, {},
     "deleted: "},
};

class EightBitLists : public ::testing::TestWithParam<EightBitCase> {};

TEST_P(EightBitLists, HonourOnlyWhatTheirLettersCannotHaveChanged)
{
    const EightBitCase& c = GetParam();
    Package package = MakePackage(std::string("list_8bit_") + c.name, c.folder);
    WriteFile(HostPath(package.folder + "\\readme.txt"), "this package");
    std::string lookalike = package.root + "\\" + c.lookalike;
    WriteFile(HostPath(lookalike + "\\run.exe"), "another package");
    WriteFile(HostPath(lookalike + "\\readme.txt"), "another package");
    Launch launch = StartSetup(package, "");
    std::string log = package.root + "\\setup.log";
    launch.env.push_back({"SETUP_LOG", log});
    std::string list = c.list;
    for (auto [marker, folder] : {std::pair<std::string, std::string>{"{package}", package.folder},
                                  {"{lookalike}", lookalike}})
        for (size_t at; (at = list.find(marker)) != std::string::npos;)
            list.replace(at, marker.size(), folder);
    GiveEngineList(launch, package, c.ansi ? Ansi(list) : list);
    Outcome outcome = RunProgram(launch);
    EXPECT_TRUE(outcome.boxes.empty()) << outcome.output;
    EXPECT_EQ(0, outcome.exitCode);
    EXPECT_EQ(Entries({"readme.txt", "run.exe"}), ListTree(HostPath(lookalike)));
    std::set<std::string> left = fs::exists(HostPath(package.folder))
        ? ListTree(HostPath(package.folder))
        : std::set<std::string>{};
    // setup itself goes in any case: its copy removes it.
    std::set<std::string> expected = c.packageLeft;
    expected.erase("setup.exe");
    EXPECT_EQ(expected, left);
    EXPECT_NE(std::string::npos, ReadFile(HostPath(log)).find(c.logged)) << ReadFile(HostPath(log));
}

INSTANTIATE_TEST_SUITE_P(Lists, EightBitLists, ::testing::ValuesIn(EIGHT_BIT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LongList, EveryListedFileGoesAndNoOther)
{
    // 200 full paths, far more than the first 4,095 bytes, with a line too
    // long for the line buffer in the middle: it is skipped whole, and the
    // walk goes on behind it.
    Package package = MakePackage("long_list");
    std::string data = package.root + "\\data";
    std::string list;
    for (int i = 0; i < 200; ++i) {
        std::string file = data + "\\listed " + std::to_string(i) + " " + std::string(40, 'f') + ".txt";
        WriteFile(HostPath(file), "x");
        list += file + "\n";
        if (i == 100)
            list += data + "\\" + std::string(1100, 'y') + "\n";
    }
    for (const char* kept : {"kept.txt", "listed.txt", "listed 1"})
        WriteFile(HostPath(data + "\\" + kept), "x");
    list += data + "\\report.txt.old";
    WriteFile(HostPath(data + "\\report.txt"), "x");
    WriteFile(HostPath(data + "\\report.txt.old"), "x");
    ASSERT_GT(list.size(), 14000u);
    Launch launch = StartSetup(package, "");
    GiveEngineList(launch, package, list);
    Outcome outcome = RunProgram(launch);
    EXPECT_EQ(0, outcome.exitCode) << outcome.output;
    EXPECT_EQ(Entries({"kept.txt", "listed 1", "listed.txt", "report.txt"}), ListTree(HostPath(data)));
}

struct TextCase {
    const char* name;
    std::string program;  // "Kestrowind" or "setup"
    std::string text;
    std::string shown;
};

std::string Repeat(const std::string& text, int count)
{
    std::string repeated;
    for (int i = 0; i < count; ++i)
        repeated += text;
    return repeated;
}

const TextCase TEXT_CASES[] = {
    {"popper_cyrillic", "Kestrowind", "Привет, мир", "Привет, мир\n"},
    {"popper_chinese", "Kestrowind", "你好，世界", "你好，世界\n"},
    {"popper_emoji", "Kestrowind", "Grüße 😀🎁", "Grüße 😀🎁\n"},
    {"message_cyrillic", "setup", "Установка: 50%", "Установка: 50%"},
    {"message_emoji", "setup", "😀 done", "😀 done"},
    // 255 units at most, and never half of a pair: 254 letters and a pair
    // would end on a high surrogate, so the pair goes.
    {"popper_cut_before_a_pair", "Kestrowind", std::string(254, 'x') + "😀", std::string(254, 'x')},
    {"popper_pair_fits", "Kestrowind", std::string(253, 'x') + "😀", std::string(253, 'x') + "😀"},
    {"message_cut_before_a_pair", "setup", std::string(254, 'x') + "😀😀", std::string(254, 'x')},
    {"message_cyrillic_cut_at_255", "setup", Repeat("я", 300), Repeat("я", 255)},
};

class UnicodeText : public ::testing::TestWithParam<TextCase> {};

TEST_P(UnicodeText, IsShownExactly)
{
    const TextCase& c = GetParam();
    std::string program = "C:\\bench\\" + c.program + ".exe";
    std::string tail = c.program == "setup" ? "=" + c.text : c.text;
    Outcome outcome = RunProgram({program, c.program + ".exe " + tail});
    Box expected = {c.program == "setup" ? "setup.exe" : "Kestrowind", c.shown, "OK", "none"};
    EXPECT_EQ(std::vector<Box>{expected}, outcome.boxes) << outcome.output;
    EXPECT_EQ(0, outcome.exitCode);
}

INSTANTIATE_TEST_SUITE_P(Texts, UnicodeText, ::testing::ValuesIn(TEXT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
