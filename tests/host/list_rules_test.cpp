#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>
#include "setup/list/list_rules.h"

namespace {

typedef std::vector<unsigned char> Bytes;

// S-1-5-<sub authorities...> in the system's layout.
Bytes Sid(std::initializer_list<unsigned> subAuthorities)
{
    Bytes sid = {1, (unsigned char)subAuthorities.size(), 0, 0, 0, 0, 0, 5};
    for (unsigned value : subAuthorities)
        for (int shift = 0; shift < 32; shift += 8)
            sid.push_back((unsigned char)(value >> shift));
    return sid;
}

const Bytes USER = Sid({21, 1, 2, 3, 1000});
const Bytes OWNER = Sid({21, 1, 2, 3, 513});
const Bytes EVERYONE = {1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
const Bytes USERS = Sid({32, 545});
const Bytes OTHER_USER = Sid({21, 1, 2, 3, 1001});
const TrustedSids TRUSTED = {USER.data(), OWNER.data()};

struct Entry {
    unsigned char kind;  // 0 allow, 1 deny, 5 allow object
    unsigned char flags;
    unsigned mask;
    Bytes sid;
};

Bytes Acl(std::initializer_list<Entry> entries)
{
    Bytes acl = {2, 0, 0, 0, (unsigned char)entries.size(), 0, 0, 0};
    for (const Entry& e : entries) {
        unsigned size = 8 + (unsigned)e.sid.size();
        acl.insert(acl.end(), {e.kind, e.flags, (unsigned char)size, (unsigned char)(size >> 8)});
        for (int shift = 0; shift < 32; shift += 8)
            acl.push_back((unsigned char)(e.mask >> shift));
        acl.insert(acl.end(), e.sid.begin(), e.sid.end());
    }
    acl[2] = (unsigned char)acl.size();
    acl[3] = (unsigned char)(acl.size() >> 8);
    return acl;
}

TEST(ListRules, TrustsTheSystemTheAdministratorsAndSetupsOwnAccount)
{
    EXPECT_TRUE(IsTrustedSid(Sid({18}).data(), &TRUSTED));
    EXPECT_TRUE(IsTrustedSid(Sid({32, 544}).data(), &TRUSTED));
    EXPECT_TRUE(IsTrustedSid(USER.data(), &TRUSTED));
    EXPECT_TRUE(IsTrustedSid(OWNER.data(), &TRUSTED));
    for (const Bytes& sid : {EVERYONE, USERS, OTHER_USER, Sid({7}), Sid({32, 545, 1})})
        EXPECT_FALSE(IsTrustedSid(sid.data(), &TRUSTED));
    const TrustedSids none = {nullptr, nullptr};
    EXPECT_FALSE(IsTrustedSid(USER.data(), &none));
    EXPECT_TRUE(IsTrustedSid(Sid({32, 544}).data(), &none));
}

TEST(ListRules, RefusesAnAccessListThatLetsOthersWrite)
{
    const unsigned ALL = 0x1f01ff, READ = 0x1200a9;
    const struct { const char* name; Bytes acl; bool onlyTrusted; } cases[] = {
        // What Wine shows for a file of mode 0644, and for 0666.
        {"owner and system all, everyone reads",
         Acl({{0, 0, ALL, Sid({18})}, {0, 0, ALL, USER}, {0, 0, READ, EVERYONE}}), true},
        {"everyone may write", Acl({{0, 0, ALL, USER}, {0, 0, 0x1301ff, EVERYONE}}), false},
        {"users may append", Acl({{0, 0, 0x4, USERS}}), false},
        {"users may change the access list", Acl({{0, 0, 0x40000, USERS}}), false},
        {"users may take ownership", Acl({{0, 0, 0x80000, USERS}}), false},
        {"users have generic write", Acl({{0, 0, 0x40000000, USERS}}), false},
        {"users have generic all", Acl({{0, 0, 0x10000000, USERS}}), false},
        {"another account has all", Acl({{0, 0, ALL, OTHER_USER}}), false},
        {"administrators have all", Acl({{0, 0, ALL, Sid({32, 544})}}), true},
        {"inherit-only entries do not apply to the file",
         Acl({{0, 0x08 | 0x02, ALL, EVERYONE}, {0, 0, ALL, USER}}), true},
        {"an inherited entry applies", Acl({{0, 0x10, ALL, EVERYONE}}), false},
        {"denials take nothing away from the check", Acl({{1, 0, ALL, EVERYONE}}), true},
        {"an object entry that may write is not read", Acl({{5, 0, 0x2, USER}}), false},
        {"nor is a compound one", Acl({{4, 0, 0x2, USER}}), false},
        {"a callback entry is read as an allow entry", Acl({{9, 0, 0x2, OTHER_USER}}), false},
        {"a trusted callback entry", Acl({{9, 0, 0x2, USER}}), true},
        {"a callback object entry that may write is not read", Acl({{11, 0, 0x2, OTHER_USER}}),
         false},
        {"an empty access list lets nobody in", Acl({}), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.onlyTrusted, LetsOnlyTrustedWrite(c.acl.data(), &TRUSTED)) << c.name;
    EXPECT_FALSE(LetsOnlyTrustedWrite(nullptr, &TRUSTED)) << "a NULL access list";
}

TEST(ListRules, RefusesAnAccessListWhoseSizesDoNotAddUp)
{
    Bytes acl = Acl({{0, 0, 0x1f01ff, USER}});
    Bytes moreEntries = acl;
    moreEntries[4] = 2;
    EXPECT_FALSE(LetsOnlyTrustedWrite(moreEntries.data(), &TRUSTED));
    Bytes longEntry = acl;
    longEntry[10] = 200;
    EXPECT_FALSE(LetsOnlyTrustedWrite(longEntry.data(), &TRUSTED));
    Bytes shortEntry = acl;
    shortEntry[10] = 2;
    EXPECT_FALSE(LetsOnlyTrustedWrite(shortEntry.data(), &TRUSTED));
}

TEST(ListRules, JudgesWhatTheHandleShows)
{
    Bytes good = Acl({{0, 0, 0x1f01ff, USER}});
    Bytes open = Acl({{0, 0, 0x1f01ff, EVERYONE}});
    ListFacts trusted = {1, false, false, true, true, USER.data(), true, good.data()};
    EXPECT_EQ(LIST_TRUSTED, JudgeList(&trusted, &TRUSTED));
    const struct { const char* name; ListFacts facts; ListVerdict verdict; } cases[] = {
        {"second name", {2, false, false, true, true, USER.data(), true, good.data()}, LIST_LINKED},
        {"reparse point", {1, true, false, true, true, USER.data(), true, good.data()}, LIST_LINKED},
        {"stale", {1, false, true, true, false, USER.data(), true, good.data()}, LIST_STALE},
        {"foreign owner", {1, false, false, true, false, OTHER_USER.data(), true, good.data()},
         LIST_FOREIGN_OWNER},
        {"owner unread", {1, false, false, true, false, nullptr, true, good.data()},
         LIST_FOREIGN_OWNER},
        {"others may write", {1, false, false, true, false, USER.data(), true, open.data()},
         LIST_FOREIGN_WRITER},
        {"NULL access list", {1, false, false, true, false, USER.data(), true, nullptr},
         LIST_FOREIGN_WRITER},
        {"access list unread", {1, false, false, true, false, USER.data(), false, nullptr},
         LIST_FOREIGN_WRITER},
        {"no owners, privileged", {1, false, false, false, true, nullptr, false, nullptr},
         LIST_NO_OWNERS},
        {"no owners, an ordinary user's own", {1, false, false, false, false, nullptr, false, nullptr},
         LIST_TRUSTED},
        {"no owners, but a link", {1, true, false, false, false, nullptr, false, nullptr},
         LIST_LINKED},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.verdict, JudgeList(&c.facts, &TRUSTED)) << c.name;
}

TEST(ListRules, DeletesOnlyAHonouredListReadToItsEnd)
{
    EXPECT_TRUE(MayDeleteList(LIST_TRUSTED, true));
    EXPECT_FALSE(MayDeleteList(LIST_TRUSTED, false));
    for (ListVerdict refused : {LIST_UNREADABLE, LIST_LINKED, LIST_STALE, LIST_NO_OWNERS,
                                LIST_FOREIGN_OWNER, LIST_FOREIGN_WRITER})
        EXPECT_FALSE(MayDeleteList(refused, true)) << refused;
}

TEST(ListRules, SystemReadsItsPrivateFolderFirstWhenItIsAnotherFolder)
{
    const struct { bool system, privateNamed, same; ListFolders folders; } cases[] = {
        {true, true, false, LIST_IN_PRIVATE_THEN_TEMP},
        {true, true, true, LIST_IN_TEMP_ONLY},      // one folder under two names
        {true, false, false, LIST_IN_TEMP_ONLY},    // a system without GetTempPath2W
        {false, true, false, LIST_IN_TEMP_ONLY},    // elevated or plain: its own folder
        {false, false, false, LIST_IN_TEMP_ONLY},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.folders, ChooseListFolders(c.system, c.privateNamed, c.same))
            << c.system << c.privateNamed << c.same;
}

TEST(ListRules, SystemsFoldersComeInOrderAndOneFolderIsReadOnce)
{
    const char16_t* PRIVATE = u"C:\\Windows\\SystemTemp\\";
    const char16_t* TEMP = u"C:\\Windows\\Temp\\";
    const struct { bool system; const char16_t* privateFolder; const char16_t* temp; bool same;
                   std::vector<std::u16string> folders; } cases[] = {
        {true, PRIVATE, TEMP, false, {PRIVATE, TEMP}},
        {true, PRIVATE, TEMP, true, {TEMP}},        // one folder under two names
        {true, nullptr, TEMP, false, {TEMP}},       // a system without GetTempPath2W
        {false, PRIVATE, TEMP, false, {TEMP}},      // elevated or plain: its own folder
        {true, PRIVATE, nullptr, false, {}},        // no temporary folder at all
    };
    for (const auto& c : cases) {
        Unit folders[2][PATH_CAPACITY];
        unsigned count = ComposeListFolders(c.system, c.privateFolder, c.temp, c.same, folders);
        std::vector<std::u16string> got(folders, folders + count);
        EXPECT_EQ(c.folders, got) << c.system << c.same;
    }
}

TEST(ListRules, An8BitLineIsHonouredInsideSetupsFolderOrInASCIIFromAPathThatFits)
{
    const struct { const char* name; bool inside, ascii, pathFits, honoured; } cases[] = {
        {"inside, any letters", true, false, false, true},
        {"inside, ASCII", true, true, false, true},
        {"outside, ASCII, setup's path fits", false, true, true, true},
        {"outside, ASCII look-alike from a folder that does not fit", false, true, false, false},
        {"outside, letters beyond ASCII", false, false, true, false},
        {"outside, nothing fits", false, false, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.honoured, MayHonourAnsiLine(c.inside, c.ascii, c.pathFits)) << c.name;
}

}  // namespace
