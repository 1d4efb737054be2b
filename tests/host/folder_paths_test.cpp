#include <gtest/gtest.h>
#include <string>
#include "tests/host/lead_bytes.h"
#include "setup/folder_paths.h"

namespace {

TEST(FolderPaths, CutsToFolderThenParentLeavingTwoNuls)
{
    char path[32] = "C:\\Apps\\Tool\\setup.exe";
    char* folderEnd = CutToFolder(path, IsNeverLeadByte);
    EXPECT_STREQ("C:\\Apps\\Tool\\", path);
    *folderEnd = 0;
    EXPECT_EQ(0, folderEnd[1]);  // the list form: folder, then two NULs
    char* parentEnd = CutToFolder(path, IsNeverLeadByte);
    EXPECT_STREQ("C:\\Apps\\", path);
    *parentEnd = 0;
    EXPECT_STREQ("C:\\Apps", path);
    EXPECT_EQ(0, parentEnd[1]);
}

TEST(FolderPaths, CutsDoubleByteNamesAtRealBackslashes)
{
    // A folder named with a character whose trail byte is 0x5C.
    char path[] = "C:\\\x83\x5c\x83\x74\x83\x67\\setup.exe";
    CutToFolder(path, IsShiftJisLeadByte);
    EXPECT_STREQ("C:\\\x83\x5c\x83\x74\x83\x67\\", path);
}

TEST(FolderPaths, KnowsRoots)
{
    const struct { const char* folder; bool root; } cases[] = {
        {"C:\\", true},
        {"C:\\Apps\\", false},
        {"\\\\server\\share\\", true},
        {"\\\\server\\share\\Apps\\", false},
        {"x\\", true},
        {"C:\\\x83\x5c", true},  // one real backslash; the trail byte is none
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.root, IsRootFolder(c.folder, IsShiftJisLeadByte)) << c.folder;
}

}  // namespace
