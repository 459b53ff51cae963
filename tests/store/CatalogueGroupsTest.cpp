/*
 * Checks the group list of a catalogue: how ids are given out, how positions are validated, and
 * what renaming, deleting, walking and moving do to it. Operations address a group by its position
 * in the list, while channels refer to it by its id. GroupIdAt and GroupIndexOfId translate
 * between the two, so a position has to be looked up again after a change to the list. Tests read
 * the result from the catalogue through ids() and groupNames(), and the move cases also load the
 * stored groups.
 */
#include "store/CatalogueGroups.h"

#include "CatalogueFixture.h"
#include "store/CatalogueStorage.h"

#include <gtest/gtest.h>

namespace {

using namespace fv;

class CatalogueGroupsTest : public CatalogueFixture {
  protected:
    // Ids in list order, which shows that an id stays with its group and is independent of the
    // position.
    std::vector<std::int32_t> ids() const {
        std::vector<std::int32_t> result;
        for (const GroupRecord& group : catalogue.groups)
            result.push_back(group.id);
        return result;
    }
};

TEST_F(CatalogueGroupsTest, ANewGroupTakesTheSmallestFreeId) {
    catalogue.groups = {{1, u"one"}, {2, u"two"}, {4, u"four"}};
    // Ids 1, 2 and 4 are taken, so the gap at 3 is filled before 5 is used. Position 3 equals the
    // count and appends.
    AddGroup(catalogue, 3, u"three");
    EXPECT_EQ(ids(), (std::vector<std::int32_t>{1, 2, 4, 3}));

    DeleteGroup(catalogue, 0);
    // Deleting the first group frees id 1, and the group inserted in its place receives it.
    AddGroup(catalogue, 0, u"again");
    EXPECT_EQ(ids(), (std::vector<std::int32_t>{1, 2, 4, 3}));
    EXPECT_EQ(groupNames(), (std::vector<std::u16string>{u"again", u"two", u"four", u"three"}));
}

TEST_F(CatalogueGroupsTest, InvalidPositionsChangeNothing) {
    AddGroup(catalogue, 0, u"a");
    // With one group the valid insertion positions are 0 and 1, so 2 is already too far.
    AddGroup(catalogue, 2, u"beyond the end");
    AddGroup(catalogue, -1, u"before the start");
    RenameGroup(catalogue, 1, u"x");
    RenameGroup(catalogue, -1, u"x");
    DeleteGroup(catalogue, 1);
    DeleteGroup(catalogue, -1);
    EXPECT_EQ(groupNames(), (std::vector<std::u16string>{u"a"}));
    // An invalid position yields id 0, the id that channels of no group carry, whereas a failed
    // search for a position yields -1.
    EXPECT_EQ(GroupIdAt(catalogue, 1), 0);
    EXPECT_EQ(GroupIdAt(catalogue, -1), 0);
    EXPECT_EQ(GroupIndexOfId(catalogue, 7), -1);
    EXPECT_EQ(MoveGroup(catalogue, 1, 0), -1);
    // A move may target one position past the last group, here 1, but not 2.
    EXPECT_EQ(MoveGroup(catalogue, 0, 2), -1);
}

TEST_F(CatalogueGroupsTest, ARenamedGroupKeepsAtMost99Characters) {
    AddGroup(catalogue, 0, u"a");
    RenameGroup(catalogue, 0, std::u16string(150, u'ж'));
    EXPECT_EQ(catalogue.groups[0].name, std::u16string(99, u'ж'));
}

// The two News channels stand at indices 0 and 3 with others between them, so the deletion has to
// go through the whole list while it shrinks.
TEST_F(CatalogueGroupsTest, DeletingAGroupDeletesItsChannelsWithTheirFolders) {
    addChannel(u"News", u"n1");
    addChannel(u"", u"loose");
    addChannel(u"Tech", u"t1");
    addChannel(u"News", u"n2");
    // The paths are collected first because the records that name the folders disappear with the
    // group.
    std::vector<std::filesystem::path> folders;
    for (const ChannelRecord& channel : catalogue.channels)
        folders.push_back(makeChannelFolder(channel.folderName));

    DeleteGroup(catalogue, GroupIndexOfId(catalogue, FindOrAddGroup(catalogue, u"News")));

    EXPECT_EQ(groupNames(), (std::vector<std::u16string>{u"Tech"}));
    EXPECT_EQ(titles(), (std::vector<std::u16string>{u"loose", u"t1"}));
    EXPECT_FALSE(std::filesystem::exists(folders[0]));
    EXPECT_TRUE(std::filesystem::exists(folders[1]));
    EXPECT_TRUE(std::filesystem::exists(folders[2]));
    EXPECT_FALSE(std::filesystem::exists(folders[3]));
}

// Case matters here, unlike in sorting by name. A name that is not found is appended, which puts
// "news" at position 1.
TEST_F(CatalogueGroupsTest, FindOrAddGroupMatchesTheExactNameOnly) {
    const std::int32_t news = FindOrAddGroup(catalogue, u"News");
    EXPECT_EQ(FindOrAddGroup(catalogue, u"News"), news);
    const std::int32_t lower = FindOrAddGroup(catalogue, u"news");
    EXPECT_NE(lower, news);
    EXPECT_EQ(groupNames(), (std::vector<std::u16string>{u"News", u"news"}));
    EXPECT_EQ(GroupIndexOfId(catalogue, lower), 1);
    EXPECT_EQ(GroupIdAt(catalogue, 1), lower);
}

TEST_F(CatalogueGroupsTest, NextGroupWalksTheGroupsInOrder) {
    // The walk follows the list, not the ids or names, so the group with id 3 comes first.
    catalogue.groups = {{3, u"c"}, {1, u"a"}};
    std::u16string name;
    std::int32_t id = 0;
    ASSERT_TRUE(NextGroup(catalogue, name, id, true));
    EXPECT_EQ(name, u"c");
    EXPECT_EQ(id, 3);
    ASSERT_TRUE(NextGroup(catalogue, name, id, false));
    EXPECT_EQ(name, u"a");
    EXPECT_FALSE(NextGroup(catalogue, name, id, false));
    // Passing true starts over even after the walk has run off the end.
    ASSERT_TRUE(NextGroup(catalogue, name, id, true));
    EXPECT_EQ(id, 3);
}

// As with channels, the target counts positions before the removal: b moved from 1 to 4 lands
// before e, at position 3.
struct GroupMove {
    std::int32_t from;
    std::int32_t to;
    std::int32_t expectedPosition;
    std::u16string expectedOrder;
};

class MoveGroupTest : public CatalogueGroupsTest, public testing::WithParamInterface<GroupMove> {};

TEST_P(MoveGroupTest, PlacesTheGroupBeforeTheTargetAndSavesTheGroups) {
    const GroupMove& move = GetParam();
    for (const char16_t* name : {u"a", u"b", u"c", u"d", u"e"})
        AddGroup(catalogue, GroupCount(catalogue), name);

    EXPECT_EQ(MoveGroup(catalogue, move.from, move.to), move.expectedPosition);

    std::u16string order;
    for (const std::u16string& name : groupNames())
        order += name;
    EXPECT_EQ(order, move.expectedOrder);
    // A move to the group's own place writes nothing.
    const bool moved = move.expectedOrder != u"abcde";
    // AddGroup by itself leaves the store alone, so an unmoved case loads an empty list and a
    // moved one loads exactly the current groups.
    std::vector<GroupRecord> stored;
    LoadGroupRecords(stored);
    EXPECT_EQ(stored, moved ? catalogue.groups : std::vector<GroupRecord>{});
}

// Target 5 is the end of the list. Targets 2 and 3 for group 2 both describe the place it already
// has.
INSTANTIATE_TEST_SUITE_P(Moves, MoveGroupTest,
                         testing::Values(GroupMove{1, 4, 3, u"acdbe"}, GroupMove{1, 5, 4, u"acdeb"},
                                         GroupMove{4, 0, 0, u"eabcd"}, GroupMove{3, 1, 1, u"adbce"},
                                         GroupMove{2, 2, 2, u"abcde"}, GroupMove{2, 3, 2, u"abcde"}));

} // namespace
