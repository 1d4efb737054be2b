#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "tests/host/units.h"
#include "setup/list/delete_list_lines.h"

namespace {

// One line as the walk hands it over: its bytes, or "<skipped>" when it was
// too long or cut off in the middle of a unit.
struct Walked {
    ListEncoding encoding = LIST_ANSI;
    std::vector<std::string> lines;
};

// Walks a list fed in pieces of the given size, as the reads would bring it.
Walked WalkList(const std::string& file, unsigned pieceSize = DELETE_LIST_PIECE_SIZE)
{
    ListLine line;
    StartListLines(&line);
    Walked walked;
    auto take = [&] {
        walked.lines.push_back(line.tooLong ? std::string("<skipped>")
                                            : std::string((const char*)line.bytes, line.length));
    };
    for (size_t at = 0; at < file.size(); at += pieceSize) {
        unsigned count = (unsigned)std::min<size_t>(pieceSize, file.size() - at);
        std::vector<unsigned char> piece(file.begin() + at, file.begin() + at + count);
        unsigned position = 0;
        while (GatherListLine(&line, piece.data(), count, &position))
            take();
        EXPECT_EQ(count, position);
    }
    if (FinishListLines(&line))
        take();
    walked.encoding = line.encoding;
    return walked;
}

using Lines = std::vector<std::string>;

TEST(DeleteList, SplitsAnsiLinesAtLineFeedsAndNuls)
{
    const struct { std::string file; Lines lines; } cases[] = {
        {"", {}},
        {"C:\\a.txt\nC:\\b.txt\n", {"C:\\a.txt", "C:\\b.txt"}},
        {"C:\\a.txt\nC:\\b.txt", {"C:\\a.txt", "C:\\b.txt"}},
        {"C:\\a.txt\r\n", {"C:\\a.txt"}},
        {"C:\\a.txt\r\nC:\\b.txt\r\n", {"C:\\a.txt", "C:\\b.txt"}},
        {"C:\\a.txt\r\nC:\\b.txt\r", {"C:\\a.txt", "C:\\b.txt"}},  // the last line's end too
        {std::string("C:\\a.txt\r\0", 10), {"C:\\a.txt"}},
        {"a\rb\n", {"a\rb"}},         // only right before the line's end
        {"a\r\r\n", {"a\r"}},        // and only one
        {"\r\n\r\n", {"", ""}},
        {"a\n\nb", {"a", "", "b"}},
        {std::string("a\0b\n", 4), {"a", "b"}},
        {"\n\n", {"", ""}},
        {" spaced name \n", {" spaced name "}},
        {"\xc4rger\n", {"\xc4rger"}},
        {"\xef\xbb", {"\xef\xbb"}},  // half a mark is text
    };
    for (const auto& c : cases) {
        for (unsigned pieceSize : {1u, 3u, DELETE_LIST_PIECE_SIZE}) {
            Walked walked = WalkList(c.file, pieceSize);
            EXPECT_EQ(LIST_ANSI, walked.encoding);
            EXPECT_EQ(c.lines, walked.lines) << c.file << " in pieces of " << pieceSize;
        }
    }
}

TEST(DeleteList, ReadsTheWholeListHoweverLong)
{
    // 200 full paths, far more than one piece; the last one must not be
    // cut short into the name of another file.
    std::string file;
    Lines expected;
    for (int i = 0; i < 200; ++i) {
        std::string path = "C:\\App\\" + std::string(60, 'f') + std::to_string(i) + ".txt";
        file += path + "\n";
        expected.push_back(path);
    }
    file += "C:\\App\\report.txt.old";
    expected.push_back("C:\\App\\report.txt.old");
    ASSERT_GT(file.size(), 4095u * 3);
    EXPECT_EQ(expected, WalkList(file).lines);
    EXPECT_EQ(expected, WalkList(file, 7).lines);
}

TEST(DeleteList, SkipsALineTooLongForTheLineBufferWholeAndGoesOn)
{
    std::string fits(DELETE_LIST_LINE_CAPACITY, 'x');
    std::string tooLong(DELETE_LIST_LINE_CAPACITY + 1, 'y');
    std::string file = "C:\\a\n" + tooLong + "\n" + fits + "\nC:\\b\n" + tooLong;
    Lines expected = {"C:\\a", "<skipped>", fits, "C:\\b", "<skipped>"};
    EXPECT_EQ(expected, WalkList(file).lines);
    EXPECT_EQ(expected, WalkList(file, 100).lines);
}

TEST(DeleteList, TakesTheUtf8MarkAndDropsIt)
{
    // The first piece of a list holds at least its first three bytes.
    Walked walked = WalkList("\xef\xbb\xbf" "C:\\\xd0\x9f\n\xef\xbb\xbf" "b\n", 3);
    EXPECT_EQ(LIST_UTF8, walked.encoding);
    // Only the mark at the very start is one.
    EXPECT_EQ((Lines{"C:\\\xd0\x9f", "\xef\xbb\xbf" "b"}), walked.lines);
}

std::string Utf16Bytes(const std::u16string& text)
{
    std::string bytes;
    for (char16_t unit : text) {
        bytes += (char)(unit & 0xff);
        bytes += (char)(unit >> 8);
    }
    return bytes;
}

std::u16string TakeUtf16(const std::string& lineBytes, bool* valid)
{
    ListLine line;
    StartListLines(&line);
    line.encoding = LIST_UTF16;
    line.tooLong = lineBytes == "<skipped>";
    if (!line.tooLong) {
        memcpy(line.bytes, lineBytes.data(), lineBytes.size());
        line.length = (unsigned)lineBytes.size();
    }
    Unit path[260];
    *valid = CopyUtf16Line(&line, path, 260);
    return *valid ? std::u16string(path) : u"";
}

TEST(DeleteList, ReadsUtf16LinesEndingAtLineFeedOrNulUnits)
{
    // A line-feed byte inside a unit (U+010A, "Ċ") ends nothing; a carriage
    // return unit right before a line's end is dropped.
    std::u16string text = std::u16string(u"\uFEFFC:\\Пакет\\\U0001F600.txt\r\nC:\\\u010A\r\u0D0A")
        + std::u16string(1, u'\0') + u"C:\\b\r";
    std::string file = Utf16Bytes(text);
    Walked walked = WalkList(file, 3);
    EXPECT_EQ(LIST_UTF16, walked.encoding);
    ASSERT_EQ(3u, walked.lines.size());
    // A unit whose low byte is a carriage return ("ഊ", U+0D0A) is no line end.
    const std::u16string expected[] = {u"C:\\Пакет\\\U0001F600.txt", u"C:\\\u010A\r\u0D0A",
                                       u"C:\\b"};
    for (int i = 0; i < 3; ++i) {
        bool valid = false;
        EXPECT_EQ(Utf8(expected[i]), Utf8(TakeUtf16(walked.lines[i], &valid)));
        EXPECT_TRUE(valid);
    }
}

TEST(DeleteList, RefusesUtf16LinesThatAreNoText)
{
    const struct { std::string line; bool valid; } cases[] = {
        {Utf16Bytes(u"C:\\a"), true},
        {Utf16Bytes(u"C:\\\U0001F600"), true},
        {Utf16Bytes(std::u16string(1, u'\xD83D')), false},           // a high half alone
        {Utf16Bytes(std::u16string(u"a\xDE00")), false},              // a low half alone
        {Utf16Bytes(std::u16string(u"\xD83D" u"a")), false},
        {Utf16Bytes(std::u16string(259, u'p')), true},
        {Utf16Bytes(std::u16string(260, u'p')), false},               // does not fit a path
        {"", false},
        {"<skipped>", false},
    };
    for (const auto& c : cases) {
        bool valid = !c.valid;
        TakeUtf16(c.line, &valid);
        EXPECT_EQ(c.valid, valid) << c.line.size();
    }
    // An odd last byte is half a unit: that line is skipped.
    Walked walked = WalkList("\xff\xfe" + Utf16Bytes(u"a\nb") + "c");
    EXPECT_EQ((Lines{Utf16Bytes(u"a"), "<skipped>"}), walked.lines);
}

bool IsValidUtf8(const std::string& file, unsigned pieceSize, bool* nonAscii)
{
    Utf8Scan scan;
    StartUtf8Scan(&scan);
    for (size_t at = 0; at < file.size(); at += pieceSize) {
        unsigned count = (unsigned)std::min<size_t>(pieceSize, file.size() - at);
        ScanUtf8(&scan, (const unsigned char*)file.data() + at, count);
    }
    *nonAscii = scan.nonAscii;
    return FinishUtf8Scan(&scan);
}

TEST(DeleteList, TellsAListOfValidUtf8WithoutAMarkInAnyPieces)
{
    const struct { const char* name; std::string file; bool valid; bool nonAscii; } cases[] = {
        {"empty", "", true, false},
        {"plain ASCII", "C:\\a.txt\r\n", true, false},
        {"Cyrillic", "C:\\\xd0\x9f\xd0\xb0\xd0\xba\xd0\xb5\xd1\x82\n", true, true},
        {"four bytes", "C:\\\xf0\x9f\x98\x80", true, true},
        {"U+FFFF and U+10FFFF", "\xef\xbf\xbf\xf4\x8f\xbf\xbf", true, true},
        {"ANSI letters", "C:\\L\xf3" "dz\\a", false, true},
        {"a continuation byte alone", "a\x80", false, true},
        {"overlong slash", "\xc0\xaf", false, true},
        {"overlong three bytes", "\xe0\x80\xaf", false, true},
        {"overlong four bytes", "\xf0\x80\x80\xaf", false, true},
        {"a surrogate", "\xed\xa0\x80", false, true},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", false, true},
        {"F5 lead", "\xf5\x80\x80\x80", false, true},
        {"cut at the end", "a\xd0", false, true},
        {"cut before ASCII", "\xe2\x82" "a", false, true},
    };
    for (const auto& c : cases)
        for (unsigned pieceSize : {1u, 2u, 4096u}) {
            bool nonAscii = false;
            EXPECT_EQ(c.valid, IsValidUtf8(c.file, pieceSize, &nonAscii)) << c.name << pieceSize;
            EXPECT_EQ(c.nonAscii, nonAscii) << c.name << pieceSize;
        }
}

TEST(DeleteList, ReadsAnUnmarkedListAsUtf8OrAsSomeEightBitCodePage)
{
    const struct { bool marked, validUtf8, nonAscii; ListReading reading; } cases[] = {
        {true, false, true, READ_AS_MARKED},
        {true, true, true, READ_AS_MARKED},
        {false, true, true, READ_UTF8},
        // Plain ASCII may still be a look-alike of a name the code page lacks:
        // its lines are judged one by one.
        {false, true, false, READ_ANSI},
        {false, false, true, READ_ANSI},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.reading, ChooseListReading(c.marked, c.validUtf8, c.nonAscii))
            << c.marked << c.validUtf8 << c.nonAscii;
}

TEST(DeleteList, TellsRelativeLinesAndLinesInsideSetupsFolder)
{
    const struct { const char16_t* path; bool relative; } relatives[] = {
        {u"run.exe", true}, {u"docs\\a.txt", true}, {u"..\\x", true}, {u".", true},
        {u"C:\\x", false}, {u"C:x", false}, {u"\\x", false}, {u"\\\\server\\share\\x", false},
        {u"/x", false}, {u"", false},
    };
    for (const auto& c : relatives)
        EXPECT_EQ(c.relative, IsRelativeListPath(c.path)) << Utf8(c.path);
    const char16_t* folder = u"C:\\Pk\\\u00c4rger \u00dc\\";
    const struct { const char16_t* path; bool inside; } insides[] = {
        {u"C:\\Pk\\\u00c4rger \u00dc\\run.exe", true},
        {u"c:\\pK\\\u00c4RGER \u00dc\\docs\\a.txt", true},  // ASCII letters in any case
        {u"C:\\Pk\\\u00c4rger \u00dc\\", false},              // the folder itself
        {u"C:\\Pk\\\u00c4rger \u00dcx\\run.exe", false},
        {u"C:\\Pk\\\u017drger \u0161\\run.exe", false},        // the OEM look-alike
        {u"C:\\Pk\\\u00e4rger \u00dc\\run.exe", false},        // only ASCII folds
        {u"C:\\Pk", false},
    };
    for (const auto& c : insides)
        EXPECT_EQ(c.inside, IsInsideFolder(c.path, folder)) << Utf8(c.path);
    const unsigned char ascii[] = "C:\\Lodz\\a.txt";
    const unsigned char latin[] = "C:\\\x8erger\\a.txt";
    EXPECT_TRUE(IsPlainAscii(ascii, sizeof ascii - 1));
    EXPECT_FALSE(IsPlainAscii(latin, sizeof latin - 1));
}

TEST(DeleteList, ACarriageReturnIsOnlyTheUnitU000D)
{
    // "č" (U+010D) and "不" (U+4E0D) have a carriage-return low byte: the
    // name keeps its last letter.
    for (std::u16string name : {u"C:\\\u010D", u"C:\\\u4E0D"}) {
        Walked walked = WalkList(Utf16Bytes(u"\uFEFF" + name + u"\n" + name));
        ASSERT_EQ(2u, walked.lines.size());
        bool valid = false;
        EXPECT_EQ(Utf8(name), Utf8(TakeUtf16(walked.lines[0], &valid)));
        EXPECT_EQ(Utf8(name), Utf8(TakeUtf16(walked.lines[1], &valid)));
    }
}

TEST(DeleteList, ListPathMustFitAPathBuffer)
{
    Unit path[260];
    ASSERT_TRUE(ComposeDeleteListPath(path, 260, u"C:\\users\\Пётр\\Temp\\"));
    EXPECT_EQ(u"C:\\users\\Пётр\\Temp\\quarn_install_delete_list.txt", std::u16string(path));
    std::u16string longest(230, u't');
    EXPECT_TRUE(ComposeDeleteListPath(path, 260, longest.c_str()));
    std::u16string tooLong(231, u't');
    EXPECT_FALSE(ComposeDeleteListPath(path, 260, tooLong.c_str()));
}

TEST(DeleteList, A32BitEnginesSystemFolderIsSysWow64ForThe64BitSetup)
{
    const char16_t* windows = u"C:\\Windows";
    const struct { const char16_t* line; const char16_t* meant; } cases[] = {
        {u"C:\\Windows\\System32\\x.dll", u"C:\\Windows\\SysWOW64\\x.dll"},
        {u"c:\\WINDOWS\\system32\\sub\\x.dll", u"c:\\WINDOWS\\SysWOW64\\sub\\x.dll"},
        {u"C:\\Windows\\Sysnative\\x.dll", u"C:\\Windows\\System32\\x.dll"},
        // Folders the system never redirects.
        {u"C:\\Windows\\System32\\catroot\\x.cat", u"C:\\Windows\\System32\\catroot\\x.cat"},
        {u"C:\\Windows\\System32\\catroot2\\x", u"C:\\Windows\\System32\\catroot2\\x"},
        {u"C:\\Windows\\System32\\DriverStore\\x", u"C:\\Windows\\System32\\DriverStore\\x"},
        {u"C:\\Windows\\System32\\drivers\\etc\\hosts",
         u"C:\\Windows\\System32\\drivers\\etc\\hosts"},
        {u"C:\\Windows\\System32\\LogFiles\\x", u"C:\\Windows\\System32\\LogFiles\\x"},
        {u"C:\\Windows\\System32\\spool\\x", u"C:\\Windows\\System32\\spool\\x"},
        // drivers itself is redirected, only drivers\etc is not.
        {u"C:\\Windows\\System32\\drivers\\x.sys", u"C:\\Windows\\SysWOW64\\drivers\\x.sys"},
        {u"C:\\Windows\\System32x\\a", u"C:\\Windows\\System32x\\a"},
        {u"C:\\Windows\\SysWOW64\\x.dll", u"C:\\Windows\\SysWOW64\\x.dll"},
        {u"C:\\Windowsx\\System32\\x", u"C:\\Windowsx\\System32\\x"},
        {u"D:\\Windows\\System32\\x", u"D:\\Windows\\System32\\x"},
        {u"C:\\Program Files\\x", u"C:\\Program Files\\x"},
    };
    for (const auto& c : cases) {
        Unit path[260];
        std::u16string line = c.line;
        std::copy(line.begin(), line.end() + 1, path);
        EXPECT_TRUE(MapForThirtyTwoBitEngine(path, 260, windows)) << Utf8(c.line);
        EXPECT_EQ(Utf8(c.meant), Utf8(path));
    }
}

TEST(DeleteList, TheEnginesViewFollowsBothBitnesses)
{
    // setup x64, setup under WOW64, engine under WOW64
    EXPECT_EQ(ENGINE_VIEW_SAME, ChooseEngineView(true, false, false));
    EXPECT_EQ(ENGINE_VIEW_32_BIT, ChooseEngineView(true, false, true));
    EXPECT_EQ(ENGINE_VIEW_32_BIT, ChooseEngineView(false, true, true));
    EXPECT_EQ(ENGINE_VIEW_64_BIT, ChooseEngineView(false, true, false));
    // A 32-bit system: nothing is redirected.
    EXPECT_EQ(ENGINE_VIEW_SAME, ChooseEngineView(false, false, false));
}

}  // namespace

// Only "<list>.<number>" is a side list a setup may clear away.
TEST(SideList, IsTheListsNameADotAndANumberAlone)
{
    const struct { const char16_t* name; bool side; } cases[] = {
        {u"quarn_install_delete_list.txt.1234", true},
        {u"QUARN_INSTALL_DELETE_LIST.TXT.8", true},
        {u"quarn_install_delete_list.txt", false},
        {u"quarn_install_delete_list.txt.", false},
        {u"quarn_install_delete_list.txt.12a", false},
        {u"quarn_install_delete_list.txt.12.bak", false},
        {u"quarn_install_delete_list.lock", false},
        {u"other.txt.12", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.side, IsSideListName(c.name)) << std::u16string(c.name).size();
}

namespace {

// GetFullPathNameW as it treats the paths below, with C:\Current as the
// current folder: separators made backslashes and single, "." and ".."
// resolved; a "\\?\" path left as it is.
unsigned MakeWholeAsTheSystemDoes(const Unit* path, Unit* whole, unsigned capacity)
{
    std::u16string text(path);
    if (text.rfind(u"\\\\?\\", 0) == 0) {
        if (text.size() >= capacity)
            return (unsigned)text.size() + 1;
        std::copy(text.begin(), text.end(), whole);
        whole[text.size()] = 0;
        return (unsigned)text.size();
    }
    std::replace(text.begin(), text.end(), u'/', u'\\');
    std::u16string root;
    if (text.rfind(u"\\\\", 0) == 0) {
        size_t share = text.find(u'\\', text.find(u'\\', 2) + 1);
        root = text.substr(0, share + 1);
        text = text.substr(share + 1);
    } else if (text.size() >= 2 && text[1] == u':') {
        root = text.substr(0, 2) + u"\\";
        text = text.size() > 2 && text[2] == u'\\' ? text.substr(3) : u"Current\\" + text.substr(2);
    } else if (!text.empty() && text[0] == u'\\') {
        root = u"C:\\";
        text = text.substr(1);
    } else {
        root = u"C:\\";
        text = u"Current\\" + text;
    }
    std::vector<std::u16string> parts;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find(u'\\', at);
        if (end == std::u16string::npos)
            end = text.size();
        std::u16string part = text.substr(at, end - at);
        if (part == u"..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != u".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::u16string result = root;
    for (size_t i = 0; i < parts.size(); ++i)
        result += (i ? u"\\" : u"") + parts[i];
    if (result.size() >= capacity)
        return (unsigned)result.size() + 1;
    std::copy(result.begin(), result.end(), whole);
    whole[result.size()] = 0;
    return (unsigned)result.size();
}

const Unit* const SETUP_FOLDER = u"C:\\Apps\\Tool\\";
const Unit* const WINDOWS = u"C:\\Windows";

}  // namespace

// A relative line names a file in setup's folder, never in the current
// one; a line with a root of any kind stays as it is.
TEST(EngineLine, ARelativeLineIsJoinedToSetupsFolder)
{
    const struct { const char16_t* line; const char16_t* path; bool inside; } cases[] = {
        {u"notes.txt", u"C:\\Apps\\Tool\\notes.txt", true},
        {u"docs\\a.txt", u"C:\\Apps\\Tool\\docs\\a.txt", true},
        {u"C:\\x", u"C:\\x", false},
        {u"\\x", u"C:\\x", false},
        {u"C:x", u"C:\\Current\\x", false},
        {u"\\\\srv\\share\\x", u"\\\\srv\\share\\x", false},
        // Made whole before it is judged: ".." leads out of setup's folder.
        {u"..\\..\\Other\\x.txt", u"C:\\Other\\x.txt", false},
        {u"C:\\Apps\\Tool\\..\\Other\\x.txt", u"C:\\Apps\\Other\\x.txt", false},
    };
    for (const auto& c : cases) {
        Unit path[PATH_CAPACITY];
        bool inside = !c.inside;
        ASSERT_TRUE(ResolveEngineLine(c.line, SETUP_FOLDER, ENGINE_VIEW_SAME, WINDOWS,
                                      MakeWholeAsTheSystemDoes, path, &inside))
            << Utf8(c.line);
        EXPECT_EQ(std::u16string(c.path), std::u16string(path)) << Utf8(c.line);
        EXPECT_EQ(c.inside, inside) << Utf8(c.line);
    }
}

// A 32-bit engine's System32 is SysWOW64 however the line spells it; a
// 64-bit engine's lines stand as they are.
TEST(EngineLine, EverySpellingOfA32BitEnginesSystem32IsSysWow64)
{
    const char16_t* spellings[] = {
        u"C:\\Windows\\System32\\x.dll",
        u"C:\\Windows\\System32\\..\\System32\\x.dll",
        u"C:\\Windows\\.\\System32\\x.dll",
        u"C:/Windows/System32/x.dll",
        u"C:\\Windows\\\\System32\\x.dll",
        u"c:\\windows\\system32\\X.dll",
    };
    for (const char16_t* line : spellings) {
        Unit path[PATH_CAPACITY];
        bool inside;
        ASSERT_TRUE(ResolveEngineLine(line, SETUP_FOLDER, ENGINE_VIEW_32_BIT, WINDOWS,
                                      MakeWholeAsTheSystemDoes, path, &inside));
        std::u16string mapped(path);
        std::transform(mapped.begin(), mapped.end(), mapped.begin(),
                       [](char16_t c) { return c >= u'A' && c <= u'Z' ? c + 32 : c; });
        EXPECT_EQ(u"c:\\windows\\syswow64\\x.dll", mapped) << Utf8(line);
        ASSERT_TRUE(ResolveEngineLine(line, SETUP_FOLDER, ENGINE_VIEW_64_BIT, WINDOWS,
                                      MakeWholeAsTheSystemDoes, path, &inside));
        EXPECT_EQ(std::u16string::npos, std::u16string(path).find(u"SysWOW64")) << Utf8(line);
    }
    Unit path[PATH_CAPACITY];
    bool inside;
    ASSERT_TRUE(ResolveEngineLine(u"\\\\?\\C:\\Windows\\System32\\x.dll", SETUP_FOLDER,
                                  ENGINE_VIEW_32_BIT, WINDOWS, MakeWholeAsTheSystemDoes, path,
                                  &inside));
    EXPECT_EQ(u"\\\\?\\C:\\Windows\\SysWOW64\\x.dll", std::u16string(path));
}

// A temporary folder within System32 (the system profile's) is another
// folder for a 32-bit engine; every other folder is one for both, and a
// 32-bit system has no twins.
TEST(ListFolders, AFolderWithinSystem32HasA32BitTwin)
{
    Unit named[2][PATH_CAPACITY] = {};
    std::u16string system = u"C:\\Windows\\System32\\config\\systemprofile\\AppData\\Local\\Temp\\";
    std::u16string own = u"C:\\Windows\\SystemTemp\\";
    std::copy(own.begin(), own.end(), named[0]);
    std::copy(system.begin(), system.end(), named[1]);
    Unit viewed[4][PATH_CAPACITY];
    unsigned char views[4];
    ASSERT_EQ(3u, ComposeListFolderViews(named, 2, true, WINDOWS, viewed, views));
    EXPECT_EQ(own, std::u16string(viewed[0]));
    EXPECT_EQ(LIST_VIEW_NATIVE | LIST_VIEW_32_BIT, views[0]);
    EXPECT_EQ(system, std::u16string(viewed[1]));
    EXPECT_EQ(LIST_VIEW_NATIVE, views[1]);
    EXPECT_EQ(u"C:\\Windows\\SysWOW64\\config\\systemprofile\\AppData\\Local\\Temp\\",
              std::u16string(viewed[2]));
    EXPECT_EQ(LIST_VIEW_32_BIT, views[2]);
    ASSERT_EQ(2u, ComposeListFolderViews(named, 2, false, WINDOWS, viewed, views));
    EXPECT_EQ(system, std::u16string(viewed[1]));
    EXPECT_EQ(LIST_VIEW_NATIVE | LIST_VIEW_32_BIT, views[1]);
}
