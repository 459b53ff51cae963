/*
 * Runs the channel operations of a catalogue held in memory and compares the resulting list, the
 * folders on disk and the records read back from the store. The fixture's addChannel fills the
 * list, a test makes its call, and titles() or storedChannels() shows the outcome. A channel is
 * addressed either by its index in the flat list or by a group position plus a child number, where
 * group -1 stands for the channels of no group. Calls within a test build on each other, because a
 * deletion or a move shifts the indices that later calls use.
 */
#include "CatalogueFixture.h"
#include "store/CatalogueGroups.h"
#include "store/CatalogueOrder.h"
#include "store/CatalogueStorage.h"

#include <gtest/gtest.h>

namespace {

using namespace fv;

class CatalogueChannelsTest : public CatalogueFixture {
  protected:
    // Groups G1 and G2, channels: 0 g1a, 1 r1, 2 g2a, 3 g1b, 4 r2, 5 g1c.
    void addMixedChannels() {
        addChannel(u"G1", u"g1a");
        addChannel(u"", u"r1");
        addChannel(u"G2", u"g2a");
        addChannel(u"G1", u"g1b");
        addChannel(u"", u"r2");
        addChannel(u"G1", u"g1c");
    }

    // Reads the store afresh instead of the catalogue, so an empty result means that nothing has
    // been saved yet.
    std::vector<ChannelRecord> storedChannels() const {
        std::vector<ChannelRecord> stored;
        LoadChannelRecords(stored);
        return stored;
    }
};

TEST_F(CatalogueChannelsTest, TreePositionsAndIndicesAreInverse) {
    addMixedChannels();
    // Children are counted per group in list order. Index 3 is the second channel of G1 and gives
    // {0, 1}, while index 4 is the second channel without a group and gives {-1, 1}.
    const std::vector<TreePosition> expected = {{0, 0}, {-1, 0}, {1, 0}, {0, 1}, {-1, 1}, {0, 2}};
    for (std::int32_t index = 0; index < ChannelCount(catalogue); ++index) {
        const TreePosition position = TreePositionOf(catalogue, index);
        EXPECT_EQ(position.group, expected[index].group) << index;
        EXPECT_EQ(position.child, expected[index].child) << index;
        EXPECT_EQ(ChannelIndexAt(catalogue, position.group, position.child), index);
    }
    // G1 has children 0 to 2 and the groups have positions 0 and 1, so child 3 and group 2 are
    // each the first value past the end.
    EXPECT_EQ(ChannelIndexAt(catalogue, 0, 3), -1);
    EXPECT_EQ(ChannelIndexAt(catalogue, 2, 0), -1);
    EXPECT_EQ(ChannelIndexAt(catalogue, 0, -1), -1);
    EXPECT_EQ(TreePositionOf(catalogue, 6).group, -1);
    EXPECT_EQ(TreePositionOf(catalogue, -1).child, -1);
}

// The walk keeps its place in the catalogue itself, so one catalogue carries one walk at a time.
// The last argument restarts it when true and continues after the previous hit when false.
TEST_F(CatalogueChannelsTest, NextChannelOfGroupWalksTheChannelsOfOneGroup) {
    addMixedChannels();
    catalogue.channels[3].allRead = false;
    const std::int32_t g1 = GroupIdAt(catalogue, 0);
    std::u16string title;
    bool allRead = false;
    std::vector<std::u16string> walked;
    for (bool more = NextChannelOfGroup(catalogue, &title, g1, &allRead, true); more;
         more = NextChannelOfGroup(catalogue, &title, g1, &allRead, false)) {
        walked.push_back(title + (allRead ? u"" : u"*"));
    }
    EXPECT_EQ(walked, (std::vector<std::u16string>{u"g1a", u"g1b*", u"g1c"}));
    // Both output pointers may be null. Group id 0 selects the channels of no group, the first of
    // which is r1, so the cursor stops at index 1.
    EXPECT_TRUE(NextChannelOfGroup(catalogue, nullptr, 0, nullptr, true));
    EXPECT_EQ(catalogue.channelCursor, 1);
}

// The target is an insertion point counted before the channel is taken out. Moving 2 to 5 puts c2
// in front of c5, and since its removal shifts the later channels down by one, it ends at index 4.
// A backward move has no such shift: 5 to 2 ends at 2.
struct ChannelMove {
    std::int32_t from;
    std::int32_t to;
    std::int32_t expectedIndex;
    std::vector<std::u16string> expectedOrder;
};

class MoveChannelTest : public CatalogueChannelsTest, public testing::WithParamInterface<ChannelMove> {};

TEST_P(MoveChannelTest, InsertsBeforeTheTargetAndSavesInTheCustomOrder) {
    const ChannelMove& move = GetParam();
    for (const char16_t* title : {u"c0", u"c1", u"c2", u"c3", u"c4", u"c5", u"c6"})
        addChannel(u"", title);
    AddGroup(catalogue, 0, u"G");

    EXPECT_EQ(MoveChannel(catalogue, move.from, move.to, 0), move.expectedIndex);

    EXPECT_EQ(titles(), move.expectedOrder);
    // All channels start outside the group, so even the rows that keep the order change the
    // record's group. That is why a save is expected for them as well.
    EXPECT_EQ(catalogue.channels[move.expectedIndex].groupId, GroupIdAt(catalogue, 0));
    EXPECT_EQ(storedChannels(), catalogue.channels);
}

// Target 7 equals the channel count and means the end of the list. Targets 4 and 3 for channel 3
// are the places before its next neighbour and before itself, and both leave it at index 3.
INSTANTIATE_TEST_SUITE_P(
    Moves, MoveChannelTest,
    testing::Values(ChannelMove{2, 5, 4, {u"c0", u"c1", u"c3", u"c4", u"c2", u"c5", u"c6"}},
                    ChannelMove{5, 2, 2, {u"c0", u"c1", u"c5", u"c2", u"c3", u"c4", u"c6"}},
                    ChannelMove{0, 7, 6, {u"c1", u"c2", u"c3", u"c4", u"c5", u"c6", u"c0"}},
                    ChannelMove{6, 0, 0, {u"c6", u"c0", u"c1", u"c2", u"c3", u"c4", u"c5"}},
                    ChannelMove{3, 4, 3, {u"c0", u"c1", u"c2", u"c3", u"c4", u"c5", u"c6"}},
                    ChannelMove{3, 3, 3, {u"c0", u"c1", u"c2", u"c3", u"c4", u"c5", u"c6"}}));

TEST_F(CatalogueChannelsTest, MovingAChannelOntoItselfInItsOwnGroupChangesNothing) {
    addChannel(u"G", u"a");
    addChannel(u"G", u"b");
    // Neither the place nor the group would change, so the call returns -1 and saves nothing. With
    // group -1 the same indices take the channel out of its group, which counts as a move and is
    // saved.
    EXPECT_EQ(MoveChannel(catalogue, 1, 1, 0), -1);
    EXPECT_TRUE(storedChannels().empty());
    EXPECT_EQ(MoveChannel(catalogue, 1, 1, -1), 1);
    EXPECT_EQ(catalogue.channels[1].groupId, 0);
    EXPECT_EQ(storedChannels(), catalogue.channels);
    // With two channels the valid sources are 0 and 1 and the valid targets are 0 to 2, the last
    // being the end.
    EXPECT_EQ(MoveChannel(catalogue, 2, 0, 0), -1);
    EXPECT_EQ(MoveChannel(catalogue, 0, 3, 0), -1);
}

TEST_F(CatalogueChannelsTest, DeletingAChannelRemovesItsFolderAndFreesItsFolderName) {
    addChannel(u"G", u"a");
    addChannel(u"G", u"b");
    addChannel(u"", u"c");
    const std::filesystem::path folder = makeChannelFolder(catalogue.channels[1].folderName);

    DeleteChannel(catalogue, 0, 1);
    EXPECT_EQ(titles(), (std::vector<std::u16string>{u"a", u"c"}));
    EXPECT_FALSE(std::filesystem::exists(folder));

    // The deleted channel gave back channel2, so the next one takes that number again although
    // channel3 is still in use.
    addChannel(u"", u"d");
    EXPECT_EQ(catalogue.channels.back().folderName, u"channel2");

    // kChannelIndexGiven in place of a group position makes the last argument a flat index. The
    // first call removes d, the second finds only two channels left and the third asks for a child
    // that the group lacks, so both of these do nothing.
    DeleteChannel(catalogue, kChannelIndexGiven, 2);
    DeleteChannel(catalogue, kChannelIndexGiven, 2);
    DeleteChannel(catalogue, 0, 5);
    EXPECT_EQ(titles(), (std::vector<std::u16string>{u"a", u"c"}));
}

TEST_F(CatalogueChannelsTest, DeletingAChannelKeepsTheCurrentChannelOnItsChannel) {
    for (const char16_t* title : {u"a", u"b", u"c"})
        addChannel(u"", title);
    catalogue.currentChannel = 2;
    // The current index follows its channel: with a gone, c slides from 2 to 1. Deleting c itself
    // then resets the index to -1 and drops the loaded items, which would otherwise belong to no
    // channel.
    DeleteChannel(catalogue, kChannelIndexGiven, 0);
    EXPECT_EQ(catalogue.currentChannel, 1);
    catalogue.items.resize(3);
    DeleteChannel(catalogue, kChannelIndexGiven, 1);
    EXPECT_EQ(catalogue.currentChannel, -1);
    EXPECT_TRUE(catalogue.items.empty());
}

TEST_F(CatalogueChannelsTest, AddChannelTakesAFreshFolderTitledWithTheAddress) {
    addChannel(u"", u"first");
    // A folder found on disk (a channel of a catalogue that could not be read) is neither taken nor
    // cleared.
    const std::filesystem::path found = makeChannelFolder(u"channel2");
    // The address has 19 + 200 = 219 characters: it is kept whole as the URL, but the title made
    // from it is cut to 99.
    const std::u16string address = u"http://example.com/" + std::u16string(200, u'x');

    // An empty refresh function is allowed and gives 0. The request for the new channel, index 1,
    // is then left in the catalogue.
    EXPECT_EQ(AddChannel(catalogue, address, 0, {}), 0);

    const ChannelRecord& channel = catalogue.channels.back();
    EXPECT_EQ(channel.url, address);
    EXPECT_EQ(channel.title, address.substr(0, 99));
    EXPECT_EQ(channel.folderName, u"channel3");
    EXPECT_TRUE(channel.allRead);
    EXPECT_TRUE(channel.takeTitleFromFeed);
    EXPECT_EQ(catalogue.refreshRequest.index, 1);
    EXPECT_FALSE(catalogue.refreshRequest.group);
    EXPECT_EQ(ReadFileBytes(found / "items_info.dt"), std::string(4, '\0'));
}

TEST_F(CatalogueChannelsTest, AFailedRefreshOfANewChannelRemovesItsFolderButKeepsTheChannel) {
    std::filesystem::path folder;
    // The refresh runs inside AddChannel, after the new record has joined the list, so it can read
    // the folder name from there. Its result is handed back to the caller, and any folder it made
    // goes away if that result is 2.
    const ChannelRefresh failingRefresh = [&](ChannelCatalogue& refreshed) {
        EXPECT_EQ(refreshed.refreshRequest.index, 0);
        folder = makeChannelFolder(refreshed.channels[0].folderName);
        return 2;
    };
    EXPECT_EQ(AddChannel(catalogue, u"http://example.com/feed", 0, failingRefresh), 2);
    EXPECT_EQ(ChannelCount(catalogue), 1);
    EXPECT_FALSE(std::filesystem::exists(folder));

    const ChannelRefresh goodRefresh = [&](ChannelCatalogue& refreshed) {
        folder = makeChannelFolder(refreshed.channels[1].folderName);
        return 0;
    };
    EXPECT_EQ(AddChannel(catalogue, u"http://example.com/other", 0, goodRefresh), 0);
    EXPECT_TRUE(std::filesystem::exists(folder));
}

TEST_F(CatalogueChannelsTest, AnImportedChannelJoinsItsGroupAllReadAndCut) {
    // Titles are cut to 99 characters and addresses to 1023. The group is created on the first use
    // of its name and shared by the second channel, while an empty name gives group id 0.
    AddImportedChannel(catalogue, u"News", std::u16string(120, u'т'), std::u16string(1500, u'u'));
    AddImportedChannel(catalogue, u"News", u"second", u"http://example.com/2");
    AddImportedChannel(catalogue, u"", u"loose", u"http://example.com/3");

    EXPECT_EQ(groupNames(), (std::vector<std::u16string>{u"News"}));
    const ChannelRecord& first = catalogue.channels[0];
    EXPECT_EQ(first.groupId, catalogue.groups[0].id);
    EXPECT_EQ(first.title, std::u16string(99, u'т'));
    EXPECT_EQ(first.url, std::u16string(1023, u'u'));
    EXPECT_TRUE(first.allRead);
    EXPECT_EQ(first.lastRefresh.year, 0);
    EXPECT_TRUE(first.user.empty());
    EXPECT_TRUE(first.password.empty());
    EXPECT_EQ(catalogue.channels[1].groupId, first.groupId);
    EXPECT_EQ(catalogue.channels[2].groupId, 0);
    EXPECT_EQ(catalogue.channels[2].folderName, u"channel3");
}

TEST_F(CatalogueChannelsTest, RenamingAChannelStopsTheFeedFromRetitlingIt) {
    addMixedChannels();
    // Giving the channel the title it already has is no rename, so the feed may still retitle it.
    RenameChannel(catalogue, 0, 1, u"g1b");
    EXPECT_TRUE(catalogue.channels[3].takeTitleFromFeed);
    RenameChannel(catalogue, 0, 1, u"Mine");
    EXPECT_EQ(catalogue.channels[3].title, u"Mine");
    EXPECT_FALSE(catalogue.channels[3].takeTitleFromFeed);
    RenameChannel(catalogue, -1, 1, std::u16string(100, u'z'));
    EXPECT_EQ(catalogue.channels[4].title, std::u16string(99, u'z'));
    // G2 has the single child 0, so child 1 names no channel and the titles stay as they were.
    RenameChannel(catalogue, 1, 1, u"nobody");
    EXPECT_EQ(titles(), (std::vector<std::u16string>{u"g1a", u"r1", u"g2a", u"Mine", std::u16string(99, u'z'),
                                                     u"g1c"}));
}

} // namespace
