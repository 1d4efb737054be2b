#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "setup/delete_list_lines.h"

namespace {

// Walks a list read into a buffer of the programs' size and returns what
// would be handed to the delete operation.
std::vector<std::string> WalkList(const std::string& file)
{
    std::vector<char> content(DELETE_LIST_CAPACITY + 1, '#');
    unsigned count = file.size() < DELETE_LIST_CAPACITY - 1 ? file.size() : DELETE_LIST_CAPACITY - 1;
    memcpy(content.data(), file.data(), count);
    content[count] = 0;
    std::vector<std::string> names;
    unsigned position = 0;
    while (char* line = TakeDeleteListLine(content.data(), count, &position))
        names.push_back(line);
    EXPECT_EQ('#', content[DELETE_LIST_CAPACITY]);
    return names;
}

using Names = std::vector<std::string>;

TEST(DeleteList, SplitsLinesAtLineFeedsAndNuls)
{
    const struct { std::string file; Names names; } cases[] = {
        {"", {}},
        {"C:\\a.txt\nC:\\b.txt\n", {"C:\\a.txt", "C:\\b.txt"}},
        {"C:\\a.txt\nC:\\b.txt", {"C:\\a.txt", "C:\\b.txt"}},
        {"C:\\a.txt\r\n", {"C:\\a.txt\r"}},
        {"a\n\nb", {"a", "", "b"}},
        {std::string("a\0b\n", 4), {"a", "b"}},
        {"\n\n", {"", ""}},
        {" spaced name \n", {" spaced name "}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.names, WalkList(c.file));
}

TEST(DeleteList, UsesOnlyTheFirst4095Bytes)
{
    std::string line = std::string(99, 'x') + "\n";  // 100 bytes a line
    std::string file;
    for (int i = 0; i < 50; ++i)
        file += line;
    Names names = WalkList(file);
    ASSERT_EQ(41u, names.size());
    EXPECT_EQ(std::string(99, 'x'), names[39]);
    // The line cut by the limit is used as far as it was read.
    EXPECT_EQ(std::string(95, 'x'), names[40]);
}

TEST(DeleteList, ListPathMustFitAPathBuffer)
{
    char path[260];
    ASSERT_TRUE(ComposeDeleteListPath(path, sizeof path, "C:\\users\\me\\Temp\\"));
    EXPECT_STREQ("C:\\users\\me\\Temp\\quarn_install_delete_list.txt", path);
    std::string longest = std::string(230, 't');
    EXPECT_TRUE(ComposeDeleteListPath(path, sizeof path, longest.c_str()));
    std::string tooLong = std::string(231, 't');
    EXPECT_FALSE(ComposeDeleteListPath(path, sizeof path, tooLong.c_str()));
}

}  // namespace
