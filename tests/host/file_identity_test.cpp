#include <gtest/gtest.h>
#include "setup/system/file_identity.h"

namespace {

FileId Id(unsigned long long volume, unsigned char first, unsigned char last = 0)
{
    FileId id = {};
    id.volume = volume;
    id.index[0] = first;
    id.index[15] = last;
    return id;
}

TEST(FileIdentity, AnUnknownPartIsEqualToNothing)
{
    const struct { const char* name; FileId one, other; bool same; } cases[] = {
        {"same file", Id(7, 1), Id(7, 1), true},
        {"the high half of a 128-bit ID counts", Id(7, 1, 2), Id(7, 1, 3), false},
        {"another volume", Id(7, 1), Id(8, 1), false},
        {"another file", Id(7, 1), Id(7, 2), false},
        // Some servers give every file the index 0.
        {"zero IDs", Id(7, 0), Id(7, 0), false},
        {"zero volumes", Id(0, 1), Id(0, 1), false},
        {"zero volumes, other IDs", Id(0, 1), Id(0, 2), false},
        {"one zero volume", Id(0, 1), Id(7, 1), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.same, IsSameFileId(&c.one, &c.other)) << c.name;
        EXPECT_EQ(c.same, IsSameFileId(&c.other, &c.one)) << c.name;
    }
}

// setup's own file is deleted only where its held handle's file lies now.
// On Windows a user who may write the package can rename the running file
// and put at its name a hard link to any file of the volume, which has
// that file's identity, or a link or a copy: each is another identity.
TEST(OwnFile, GoesOnlyFromWhereItsOwnIdentityLies)
{
    const FileId none = {};
    const FileId setup = Id(7, 1), other = Id(7, 2), sameIndexElsewhere = Id(8, 1);
    const struct { const char* name; FileId held, atMoved, atName; OwnFilePlace place; } cases[] = {
        {"at its name", setup, none, setup, OWN_FILE_AT_ITS_NAME},
        {"moved beside the copy", setup, setup, none, OWN_FILE_MOVED},
        // Both names lead to it: the one setup itself put there first.
        {"a second name at its own", setup, setup, setup, OWN_FILE_MOVED},
        {"a hard link to another file at its name", setup, none, other, OWN_FILE_ELSEWHERE},
        {"another file beside the copy", setup, other, none, OWN_FILE_ELSEWHERE},
        {"the same index on another volume", setup, none, sameIndexElsewhere,
         OWN_FILE_ELSEWHERE},
        {"renamed away, nothing at either name", setup, none, none, OWN_FILE_ELSEWHERE},
        {"its own identity unknown", none, none, none, OWN_FILE_ELSEWHERE},
        {"a server that numbers every file 0", Id(7, 0), Id(7, 0), Id(7, 0),
         OWN_FILE_ELSEWHERE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.place, ChooseOwnFilePlace(&c.held, &c.atMoved, &c.atName)) << c.name;
}

TEST(FileIdentity, IsOneOfTheKeptFilesOnlyWhenKnown)
{
    const FileId kept[] = {Id(7, 1), Id(7, 0), Id(0, 5)};
    FileId setup = Id(7, 1), zero = Id(7, 0), noVolume = Id(0, 5);
    EXPECT_TRUE(IsOneOf(&setup, kept, 3));
    EXPECT_FALSE(IsOneOf(&zero, kept, 3));
    EXPECT_FALSE(IsOneOf(&noVolume, kept, 3));
    EXPECT_FALSE(IsOneOf(&setup, kept, 0));
    EXPECT_TRUE(IsKnownFileId(&setup));
    EXPECT_FALSE(IsKnownFileId(&zero));
    EXPECT_FALSE(IsKnownFileId(&noVolume));
    FileId shortId, same;
    MakeShortFileId(&shortId, 0x1234, 0x01020304, 0x05060708);
    MakeShortFileId(&same, 0x1234, 0x01020304, 0x05060708);
    EXPECT_TRUE(IsSameFileId(&shortId, &same));
    EXPECT_EQ(0x08, shortId.index[0]);
    EXPECT_EQ(0x01, shortId.index[7]);
}

}  // namespace

// The cheap number rules a file out only where every kept file's number is
// known and none is the file's: an unknown number on either side leaves the
// full identity to decide.
TEST(FileIdentity, ANumberRulesAFileOutOnlyWhereAllAreKnown)
{
    FileId kept[2] = {};
    kept[0].number = 11;
    kept[1].number = 22;
    EXPECT_FALSE(MayBeOneOf(33, kept, 2));
    EXPECT_TRUE(MayBeOneOf(22, kept, 2));
    EXPECT_TRUE(MayBeOneOf(0, kept, 2));
    kept[1].number = 0;
    EXPECT_TRUE(MayBeOneOf(33, kept, 2));
    EXPECT_FALSE(MayBeOneOf(33, kept, 0));
}
