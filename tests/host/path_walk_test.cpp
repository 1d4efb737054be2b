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

TEST(PathWalk, NamesEveryFolderBelowTheRoot)
{
    const struct { std::u16string path; List folders; } cases[] = {
        {u"C:\\a.txt", {}},
        {u"C:\\a\\b\\c.txt", {u"C:\\a", u"C:\\a\\b"}},
        {u"c:\\ProgramData\\x\\", {u"c:\\ProgramData"}},  // a folder itself
        {u"\\\\srv\\share\\a\\b.txt", {u"\\\\srv\\share\\a"}},
        {u"\\\\?\\C:\\a\\b.txt", {u"\\\\?\\C:\\a"}},
        {u"\\\\?\\UNC\\srv\\share\\a\\b.txt", {u"\\\\?\\UNC\\srv\\share\\a"}},
        // Forms whose folders cannot be told: refused.
        {u"\\\\.\\pipe\\x", {u"<refused>"}},
        {u"\\\\?\\GLOBALROOT\\Device\\x\\y", {u"<refused>"}},
        {u"\\\\srv", {u"<refused>"}},
        {u"relative\\a.txt", {u"<refused>"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.folders, Folders(c.path)) << std::string(c.path.begin(), c.path.end());
    std::u16string deep = u"C:";
    for (unsigned i = 0; i <= FOLDER_ENDS_CAPACITY; ++i)
        deep += u"\\d";
    EXPECT_EQ(List{u"<refused>"}, Folders(deep + u"\\f.txt"));
}

}  // namespace
