/*
 * Covers the two orders of a catalogue: the custom one, which is what gets stored, and the name
 * order, which is shown in its place. Applying the name order rearranges the lists and keeps a
 * permutation that leads back to the custom order. Additions, deletions and moves made meanwhile
 * have to update both the shown list and that permutation. The tests therefore change the
 * catalogue while it is sorted, then restore the custom order or read the store to see what was
 * kept.
 */
#include "store/CatalogueOrder.h"

#include "CatalogueFixture.h"
#include "store/CatalogueGroups.h"
#include "store/CatalogueStorage.h"

#include <gtest/gtest.h>

namespace {

using namespace fv;
using Titles = std::vector<std::u16string>;

class CatalogueOrderTest : public CatalogueFixture {
  protected:
    // Titles in the order of the stored records, to be compared with titles(), which gives the
    // order shown.
    Titles storedTitles() const {
        std::vector<ChannelRecord> stored;
        LoadChannelRecords(stored);
        Titles result;
        for (const ChannelRecord& channel : stored)
            result.push_back(channel.title);
        return result;
    }
};

TEST_F(CatalogueOrderTest, NameOrderIsCaseBlindAndKeepsEqualTitlesInCustomOrder) {
    addChannel(u"", u"b");
    addChannel(u"", u"A");
    addChannel(u"", u"a");
    addChannel(u"", u"B");
    ApplyNameOrder(catalogue);
    EXPECT_TRUE(IsNameOrderApplied(catalogue));
    EXPECT_EQ(titles(), (Titles{u"A", u"a", u"b", u"B"}));
    // Each entry is the custom index of the channel shown at that place: A was at 1, a at 2, b at
    // 0 and B at 3.
    EXPECT_EQ(*catalogue.channelPermutation, (std::vector<std::int32_t>{1, 2, 0, 3}));

    // Applying the order again must keep the permutation. Sorting the sorted list anew would
    // record 0, 1, 2, 3 and lose the way back.
    ApplyNameOrder(catalogue);
    EXPECT_EQ(*catalogue.channelPermutation, (std::vector<std::int32_t>{1, 2, 0, 3}));

    RestoreCustomOrder(catalogue);
    EXPECT_FALSE(IsNameOrderApplied(catalogue));
    EXPECT_EQ(titles(), (Titles{u"b", u"A", u"a", u"B"}));
}

TEST_F(CatalogueOrderTest, GroupsAreSortedWithTheChannelsAndEmptyListsStillCountAsSorted) {
    // With no channels the permutation is empty but present, and its presence is what marks the
    // name order as applied.
    ApplyNameOrder(catalogue);
    EXPECT_TRUE(IsNameOrderApplied(catalogue));
    RestoreCustomOrder(catalogue);

    addChannel(u"zeta", u"z1");
    addChannel(u"Alpha", u"a1");
    addChannel(u"beta", u"b1");
    ApplyNameOrder(catalogue);
    EXPECT_EQ(groupNames(), (Titles{u"Alpha", u"beta", u"zeta"}));
    RestoreCustomOrder(catalogue);
    EXPECT_EQ(groupNames(), (Titles{u"zeta", u"Alpha", u"beta"}));
}

TEST_F(CatalogueOrderTest, SwitchingTheOrderTakesTheCurrentAndSelectedChannelsAlongOnceEach) {
    // Custom c, a, b: by name a, b, c, a rotation that moving an index twice would show.
    addChannel(u"", u"c");
    addChannel(u"", u"a");
    addChannel(u"", u"b");
    catalogue.currentChannel = 0;
    settings.selectedChannel = 1;

    // The custom order is already in force, so there is nothing to switch and the result is false.
    EXPECT_FALSE(SwitchChannelOrder(catalogue, false));
    EXPECT_EQ(titles(), (Titles{u"c", u"a", u"b"}));

    // Custom indices 0, 1, 2 become 2, 0, 1. The current channel c goes from 0 to 2 and the
    // selected a from 1 to 0; applying the mapping twice would take c on to 1.
    ASSERT_TRUE(SwitchChannelOrder(catalogue, true));
    EXPECT_EQ(titles(), (Titles{u"a", u"b", u"c"}));
    EXPECT_EQ(settings.customSort, 0);
    EXPECT_EQ(catalogue.channels[catalogue.currentChannel].title, u"c");
    EXPECT_EQ(catalogue.channels[settings.selectedChannel].title, u"a");
    EXPECT_FALSE(SwitchChannelOrder(catalogue, true));

    ASSERT_TRUE(SwitchChannelOrder(catalogue, false));
    EXPECT_EQ(titles(), (Titles{u"c", u"a", u"b"}));
    EXPECT_EQ(settings.customSort, 1);
    EXPECT_EQ(catalogue.currentChannel, 0);
    EXPECT_EQ(settings.selectedChannel, 1);

    // A selected channel that names none stays as it is.
    settings.selectedChannel = 7;
    ASSERT_TRUE(SwitchChannelOrder(catalogue, true));
    EXPECT_EQ(settings.selectedChannel, 7);
}

TEST_F(CatalogueOrderTest, AChannelAddedInNameOrderIsShownInPlaceButStoredLast) {
    for (const char16_t* title : {u"http://c", u"http://a", u"http://e"})
        AddChannel(catalogue, title, 0, {});
    ApplyNameOrder(catalogue);
    catalogue.currentChannel = 2; // http://e

    AddChannel(catalogue, u"http://b", 0, {});

    EXPECT_TRUE(IsNameOrderApplied(catalogue));
    EXPECT_EQ(titles(), (Titles{u"http://a", u"http://b", u"http://c", u"http://e"}));
    EXPECT_EQ(catalogue.currentChannel, 3);
    // Saving writes the custom order and must leave the shown order as it was, which the last
    // check confirms.
    ASSERT_TRUE(SaveChannels(catalogue));
    EXPECT_EQ(storedTitles(), (Titles{u"http://c", u"http://a", u"http://e", u"http://b"}));
    EXPECT_EQ(titles(), (Titles{u"http://a", u"http://b", u"http://c", u"http://e"}));
}

TEST_F(CatalogueOrderTest, DeletionsAndAdditionsInNameOrderKeepTheCustomOrder) {
    for (const char16_t* title : {u"d", u"b", u"a", u"c"})
        addChannel(u"", title);
    AddGroup(catalogue, 0, u"y");
    AddGroup(catalogue, 1, u"x");
    ApplyNameOrder(catalogue);

    // The index refers to the shown order a, b, c, d, where 1 is b. In the custom order the same
    // channel also stands at 1, but between d and a.
    DeleteChannel(catalogue, kChannelIndexGiven, 1); // "b"
    // A new group stays at the position asked for and is not sorted in: the list becomes x, y, w,
    // so position 1 still means y.
    AddGroup(catalogue, GroupCount(catalogue), u"w");
    AddImportedChannel(catalogue, u"", u"0", u"http://example.com/0");
    DeleteGroup(catalogue, 1); // "y"

    RestoreCustomOrder(catalogue);
    EXPECT_EQ(titles(), (Titles{u"d", u"a", u"c", u"0"}));
    EXPECT_EQ(groupNames(), (Titles{u"x", u"w"}));
}

TEST_F(CatalogueOrderTest, MovingInNameOrderMovesTheChannelInTheCustomOrderToo) {
    for (const char16_t* title : {u"c", u"a", u"b"})
        addChannel(u"", title);
    ApplyNameOrder(catalogue); // a b c
    // Target 3 is the end of the list. Channel a leaves index 0, the other two shift down and it
    // lands at 2.
    EXPECT_EQ(MoveChannel(catalogue, 0, 3, -1), 2);
    EXPECT_EQ(titles(), (Titles{u"b", u"c", u"a"}));
    EXPECT_TRUE(storedTitles().empty()); // nothing is saved while sorted by name
    RestoreCustomOrder(catalogue);
    EXPECT_EQ(titles(), (Titles{u"c", u"a", u"b"}));
}

TEST_F(CatalogueOrderTest, AdoptingTheNameOrderMakesItTheCustomOrder) {
    for (const char16_t* title : {u"c", u"a", u"b"})
        addChannel(u"", title);
    settings.customSort = 0;
    ApplyNameOrder(catalogue);
    // Adopting drops the way back to the old order, so the restore that follows changes nothing.
    // The setting also returns to 1, the custom order.
    AdoptNameOrder(catalogue);
    EXPECT_FALSE(IsNameOrderApplied(catalogue));
    EXPECT_EQ(settings.customSort, 1);
    RestoreCustomOrder(catalogue);
    EXPECT_EQ(titles(), (Titles{u"a", u"b", u"c"}));
}

TEST_F(CatalogueOrderTest, IndicesTranslateBetweenTheTwoOrders) {
    for (const char16_t* title : {u"c", u"a", u"b"})
        addChannel(u"", title);
    // Without the name order both index spaces coincide.
    EXPECT_EQ(CurrentIndexOfCustom(catalogue, 0), 0);
    ApplyNameOrder(catalogue);
    // The custom order is c, a, b and the shown one a, b, c, so custom 0 is shown at 2 and shown 0
    // is custom 1. An index outside the list gives -1.
    EXPECT_EQ(CurrentIndexOfCustom(catalogue, 0), 2);
    EXPECT_EQ(CustomIndexOfCurrent(catalogue, 2), 0);
    EXPECT_EQ(CustomIndexOfCurrent(catalogue, 0), 1);
    EXPECT_EQ(CurrentIndexOfCustom(catalogue, 3), -1);
    EXPECT_EQ(CustomIndexOfCurrent(catalogue, -1), -1);
}

// The places count channels of the same group, from the channel's own place to the one it is
// inserted before, while the index counts the whole list. They differ whenever other channels
// stand between.
struct Placement {
    std::int32_t renamed;
    std::u16string newTitle;
    std::int32_t expectedPlaces;
    std::int32_t expectedIndex;
    Titles expectedOrder;
};

class PlaceChannelByNameTest : public CatalogueOrderTest, public testing::WithParamInterface<Placement> {};

// Channels of G interleaved with channels of no group: a(G) m n(G) p(G) z.
TEST_P(PlaceChannelByNameTest, MovesARenamedChannelToItsNamePlaceInItsGroup) {
    const Placement& placement = GetParam();
    addChannel(u"G", u"a");
    addChannel(u"", u"m");
    addChannel(u"G", u"n");
    addChannel(u"G", u"p");
    addChannel(u"", u"z");
    ApplyNameOrder(catalogue);
    // The title is set directly, so the list is out of order at this one channel until it is
    // placed.
    catalogue.channels[placement.renamed].title = placement.newTitle;

    std::int32_t newIndex = -1;
    EXPECT_EQ(PlaceChannelByName(catalogue, placement.renamed, newIndex), placement.expectedPlaces);
    EXPECT_EQ(newIndex, placement.expectedIndex);
    EXPECT_EQ(titles(), placement.expectedOrder);
}

// Renamed to o, child 0 goes before p, child 2 of G: 2 places. As q it goes past the last child, 3
// places, and to the end of the whole list, even behind z. Renamed to b, child 2 goes before child
// 1: -1 place. The ungrouped y goes before z, 1 place.
INSTANTIATE_TEST_SUITE_P(Renames, PlaceChannelByNameTest,
                         testing::Values(Placement{0, u"o", 2, 2, {u"m", u"n", u"o", u"p", u"z"}},
                                         Placement{0, u"q", 3, 4, {u"m", u"n", u"p", u"z", u"q"}},
                                         Placement{3, u"b", -1, 2, {u"a", u"m", u"b", u"n", u"z"}},
                                         Placement{1, u"y", 1, 3, {u"a", u"n", u"p", u"y", u"z"}}));

} // namespace
