#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "setup/system/path_walk.h"

namespace {

// The folders, as the prefixes the walk opens.
std::vector<std::u16string> Folders(const std::u16string& path)
{
    unsigned ends[FOLDER_ENDS_CAPACITY];
    int count = FindFolderEnds(path.c_str(), ends, FOLDER_ENDS_CAPACITY);
    if (count < 0)
        return {u"<refused>"};
    std::vector<std::u16string> folders;
    for (int i = 0; i < count; ++i)
        folders.push_back(path.substr(0, ends[i]));
    return folders;
}

using List = std::vector<std::u16string>;

TEST(PathWalk, NamesTheRootAndEveryFolderBelowIt)
{
    const struct { std::u16string path; List folders; } cases[] = {
        {u"C:\\a.txt", {u"C:"}},
        {u"C:\\a\\b\\c.txt", {u"C:", u"C:\\a", u"C:\\a\\b"}},
        {u"c:\\ProgramData\\x\\", {u"c:", u"c:\\ProgramData"}},  // a folder itself
        {u"\\\\srv\\share\\a\\b.txt", {u"\\\\srv\\share", u"\\\\srv\\share\\a"}},
        {u"\\\\?\\C:\\a\\b.txt", {u"\\\\?\\C:", u"\\\\?\\C:\\a"}},
        {u"\\\\?\\UNC\\srv\\share\\a\\b.txt",
         {u"\\\\?\\UNC\\srv\\share", u"\\\\?\\UNC\\srv\\share\\a"}},
        // Forms whose folders cannot be told: refused.
        {u"\\\\.\\pipe\\x", {u"<refused>"}},
        {u"\\\\?\\GLOBALROOT\\Device\\x\\y", {u"<refused>"}},
        {u"\\\\srv", {u"<refused>"}},
        {u"relative\\a.txt", {u"<refused>"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.folders, Folders(c.path)) << std::string(c.path.begin(), c.path.end());
    std::u16string deep = u"C:";
    for (unsigned i = 0; i < FOLDER_ENDS_CAPACITY; ++i)
        deep += u"\\d";
    EXPECT_EQ(List{u"<refused>"}, Folders(deep + u"\\f.txt"));
}

}  // namespace

namespace {

TEST(PathWalk, NameSurrogatesAndUntoldTagsAreLinks)
{
    const unsigned long REPARSE = 0x400, FOLDER = 0x10;
    const struct { unsigned long attributes; unsigned long tag; bool link; } cases[] = {
        {FOLDER, 0, false},
        {FOLDER, 0xA0000003, false},  // a tag without the mark says nothing
        {FOLDER | REPARSE, 0xA0000003, true},  // junction, mount point
        {FOLDER | REPARSE, 0xA000000C, true},  // symbolic link
        {FOLDER | REPARSE, 0xA000001D, true},  // a WSL symbolic link
        {FOLDER | REPARSE, 0, true},           // no valid tag: cannot be told
        {FOLDER | REPARSE, 0x9000001A, false}, // cloud files placeholder
        {FOLDER | REPARSE, 0x80000013, false}, // deduplicated
        {FOLDER | REPARSE, 0x9000401A, false}, // cloud files, another flavour
        {FOLDER | REPARSE, 0xA0000019, true},  // global reparse (a surrogate)
        {FOLDER | REPARSE, 0x80000018, false}, // WCI container layer
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.link, IsLinkEntry(c.attributes, c.tag)) << std::hex << c.tag;
}

TEST(PathWalk, AFolderPassesOnlyWhenHandleAndEntryAreClean)
{
    const unsigned long FOLDER = 0x10, LINK = 0x410;
    const struct { WalkedFolder folder; bool link; } cases[] = {
        {{true, FOLDER, 0, true, FOLDER, 0}, false},
        {{true, FOLDER | 0x400, 0x9000001A, true, FOLDER | 0x400, 0x9000001A}, false},  // cloud
        {{true, LINK, 0xA0000003, true, LINK, 0xA0000003}, true},  // Windows: both agree
        {{true, FOLDER, 0, true, LINK, 0}, true},   // Wine: only the entry tells
        {{true, FOLDER, 0, false, 0, 0}, true},     // its entry is not found
        {{false, 0, 0, true, FOLDER, 0}, true},     // its handle cannot be read
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.link, IsLinkOnTheWay(&c.folder));
}

TEST(PathWalk, ARefusedFolderOpenMeansWhatAPlainOpenWouldSay)
{
    const struct { unsigned long status; WalkFailure failure; } cases[] = {
        {0x80000603, WALK_FAILURE_LINK},
        {0xC000050B, WALK_FAILURE_LINK},
        {0xC0000279, WALK_FAILURE_LINK},
        {0xC0000034, WALK_FAILURE_NO_FOLDER},
        {0xC000003A, WALK_FAILURE_NO_FOLDER},
        {0xC0000103, WALK_FAILURE_NO_FOLDER},
        {0xC0000022, WALK_FAILURE_OTHER},  // access denied
        {0xC0000043, WALK_FAILURE_OTHER},  // sharing violation
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.failure, ClassifyFolderOpenFailure(c.status)) << std::hex << c.status;
}

}  // namespace

// A file a plain user made and holds an opportunistic lock on is taken as
// held by another program, never waited for; every other answer stands.
TEST(WalkOpen, AnOplockBreakingIsAFileHeldByAnother)
{
    const struct { unsigned long status, judged; } cases[] = {
        {0x00000108, 0xC0000043},  // oplock break in progress: held
        {0x00000000, 0x00000000},  // opened
        {0x00000103, 0x00000103},  // pending stays what it is
        {0xC0000043, 0xC0000043},  // sharing violation
        {0xC0000034, 0xC0000034},  // name not found
        {0xC0000056, 0xC0000056},  // delete pending
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.judged, JudgeOpenStatus(c.status)) << std::hex << c.status;
}

// A chain of folders held from one listed path to the next serves the next
// only as far as both are spelled alike, root first.
TEST(WalkChain, SharesTheFoldersSpelledAlike)
{
    const char16_t* held = u"C:\\Pkg\\data\\a\\one.txt";
    unsigned heldEnds[FOLDER_ENDS_CAPACITY];
    int heldCount = FindFolderEnds(held, heldEnds, FOLDER_ENDS_CAPACITY);
    ASSERT_EQ(4, heldCount);
    const struct { const char16_t* path; unsigned shared; } cases[] = {
        {u"C:\\Pkg\\data\\a\\two.txt", 4},
        {u"C:\\Pkg\\data\\b\\two.txt", 3},
        {u"C:\\Pkg\\data\\ab\\two.txt", 3},
        {u"C:\\Pkg\\dat\\a\\two.txt", 2},
        {u"C:\\Pkg\\DATA\\a\\two.txt", 2},
        {u"C:\\Pkg\\two.txt", 2},
        {u"C:\\Pkg\\data\\a\\b\\c\\two.txt", 4},
        {u"D:\\Pkg\\data\\a\\two.txt", 0},
        {u"\\\\?\\C:\\Pkg\\data\\a\\two.txt", 0},
    };
    for (const auto& c : cases) {
        unsigned ends[FOLDER_ENDS_CAPACITY];
        int count = FindFolderEnds(c.path, ends, FOLDER_ENDS_CAPACITY);
        ASSERT_GT(count, 0);
        EXPECT_EQ(c.shared, CountSharedFolders(held, heldEnds, (unsigned)heldCount, c.path, ends,
                                               (unsigned)count))
            << std::u16string(c.path).size();
    }
}
