#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "tests/host/units.h"
#include "setup/removal/folder_paths.h"

namespace {

TEST(FolderPaths, CutsToFolderThenParent)
{
    std::u16string path = u"C:\\Пакет\\ソ\\setup.exe";
    Unit* folderEnd = CutToFolder(&path[0]);
    EXPECT_EQ(u"C:\\Пакет\\ソ\\", std::u16string(path.c_str()));
    *folderEnd = 0;
    Unit* parentEnd = CutToFolder(&path[0]);
    EXPECT_EQ(u"C:\\Пакет\\", std::u16string(path.c_str()));
    *parentEnd = 0;
    EXPECT_EQ(u"C:\\Пакет", std::u16string(path.c_str()));
    std::u16string none = u"setup.exe";
    EXPECT_EQ(nullptr, CutToFolder(&none[0]));
}

TEST(FolderPaths, KnowsRootsInEveryForm)
{
    const struct { std::u16string folder; bool root; } cases[] = {
        {u"C:\\", true},
        {u"C:\\Apps\\", false},
        {u"\\\\server\\share\\", true},
        {u"\\\\server\\share\\Apps\\", false},
        {u"\\\\?\\C:\\", true},
        {u"\\\\?\\C:\\Apps\\", false},
        {u"\\\\?\\UNC\\server\\share\\", true},
        {u"\\\\?\\UNC\\server\\share\\Apps\\", false},
        {u"\\\\?\\unc\\server\\share\\", true},
        {u"\\\\?\\Unc\\server\\share\\", true},
        {u"\\\\?\\unc\\server\\share\\Apps\\", false},
        {u"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume3\\", true},
        {u"\\\\?\\globalroot\\Device\\HarddiskVolume3\\", true},
        {u"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume3\\Apps\\", false},
        {u"\\\\.\\C:\\", true},
        {u"\\\\?\\Volume{12345678-0000-0000-0000-000000000000}\\", true},
        {u"x\\", true},
        {u"C:\\ソ\\", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.root, IsRootFolder(c.folder.c_str())) << Utf8(c.folder);
}

// What a folder search lists, and whether the folder then holds nothing.
bool HoldsNothing(const std::vector<std::u16string>& listing)
{
    unsigned count = 0;
    for (const std::u16string& name : listing)
        if (!IsDotEntry(name.c_str()))
            ++count;
    return count == 0;
}

TEST(FolderPaths, CountsEntriesByNameNotByNumber)
{
    EXPECT_TRUE(HoldsNothing({u".", u".."}));
    EXPECT_TRUE(HoldsNothing({}));  // a root or mount point with nothing in it
    EXPECT_FALSE(HoldsNothing({u".", u"..", u"data"}));
    // A mount point or a junction to a volume root lists no dot entries:
    // two real files there are two files, not an empty folder.
    EXPECT_FALSE(HoldsNothing({u"a.txt", u"b.txt"}));
    EXPECT_FALSE(HoldsNothing({u"...", u".a"}));
}

TEST(FolderPaths, ComparesTheFormsTheSystemGives)
{
    const struct { std::u16string folder; bool comparable; std::u16string form; } cases[] = {
        {u"C:\\Users\\Ann\\Downloads\\", true, u"C:\\Users\\Ann\\Downloads"},
        {u"C:\\Users\\Ann\\Downloads", true, u"C:\\Users\\Ann\\Downloads"},
        {u"C:\\", true, u"C:"},
        {u"\\\\?\\C:\\Пакет\\", true, u"C:\\Пакет"},
        {u"\\\\server\\share\\Apps\\", true, u"\\\\server\\share\\Apps"},
        {u"\\\\?\\UNC\\server\\share\\Apps\\", true, u"\\\\server\\share\\Apps"},
        {u"\\\\?\\unc\\server\\share\\Apps\\", true, u"\\\\server\\share\\Apps"},
        {u"\\\\.\\C:\\Apps\\", false, u""},
        {u"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume3\\Apps\\", false, u""},
        {u"\\\\?\\Volume{12345678-0000-0000-0000-000000000000}\\Apps\\", false, u""},
    };
    for (const auto& c : cases) {
        Unit comparable[260];
        ASSERT_EQ(c.comparable, MakeComparableFolder(c.folder.c_str(), comparable, 260))
            << Utf8(c.folder);
        if (c.comparable) {
            EXPECT_EQ(Utf8(c.form), Utf8(comparable));
        }
    }
    Unit small[8];
    EXPECT_FALSE(MakeComparableFolder(u"C:\\Program Files\\", small, 8));
}

TEST(FolderPaths, KnowsAFolderWhereAVolumeIsMounted)
{
    const struct { std::u16string folder; std::u16string volume; bool root; } cases[] = {
        {u"C:\\Mount\\Disk\\", u"C:\\Mount\\Disk\\", true},
        {u"C:\\mount\\disk\\", u"C:\\Mount\\Disk\\", true},
        {u"\\\\?\\C:\\Mount\\", u"C:\\Mount\\", true},
        {u"C:\\Apps\\", u"C:\\", false},
        {u"C:\\Apps\\", u"", false},
        {u"C:\\", u"", true},
        {u"C:\\Mount\\Disk\\", u"C:\\Mount\\", false},
        {u"C:\\Пакет\\", u"C:\\Пакет\\", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.root, IsVolumeRoot(c.folder.c_str(), c.volume.c_str()))
            << Utf8(c.folder) << " " << Utf8(c.volume);
}

TEST(FolderPaths, RemovesOnlyAnIdentifiedFolderThatNothingProtects)
{
    // identified, volume, protected, parent Windows, a profile, in a profile
    const struct { const char* name; FolderFacts facts; bool protectedKnown;
                   FolderVerdict verdict; } cases[] = {
        {"a package's own folder", {true, false, false, false, false, false}, true,
         FOLDER_REMOVABLE},
        {"not identified", {false, false, false, false, false, false}, true, FOLDER_UNIDENTIFIED},
        {"not identified, and protected", {false, false, true, false, false, false}, true,
         FOLDER_PROTECTED},
        {"a root or mount point, or not known", {true, true, false, false, false, false}, true,
         FOLDER_PROTECTED},
        {"a protected folder", {true, false, true, false, false, false}, true, FOLDER_PROTECTED},
        {"a deployment cache in the Windows folder", {true, false, false, true, false, false},
         true, FOLDER_PROTECTED},
        {"another account's profile", {true, false, false, false, true, false}, true,
         FOLDER_PROTECTED},
        {"another account's Downloads", {true, false, false, false, false, true}, true,
         FOLDER_PROTECTED},
        {"a protected folder not comparable", {true, false, false, false, false, false}, false,
         FOLDER_PROTECTED},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.verdict, JudgeFolder(&c.facts, c.protectedKnown)) << c.name;
}

}  // namespace
