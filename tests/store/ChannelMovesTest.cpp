#include "CatalogueFixture.h"
#include "store/CatalogueGroups.h"
#include "store/ChannelMoves.h"

#include <gtest/gtest.h>

namespace {

using namespace fv;

// Groups G1 (g1a, g1b, g1c) and G2 (g2a), then the channels of no group r1 and r2, with the list mixing
// them: 0 g1a, 1 r1, 2 g2a, 3 g1b, 4 r2, 5 g1c.
class ChannelMovesTest : public CatalogueFixture {
  protected:
    void SetUp() override {
        CatalogueFixture::SetUp();
        addChannel(u"G1", u"g1a");
        addChannel(u"", u"r1");
        addChannel(u"G2", u"g2a");
        addChannel(u"G1", u"g1b");
        addChannel(u"", u"r2");
        addChannel(u"G1", u"g1c");
    }

    // The tree as one line: each group as "name(its channels)", then the channels of no group.
    std::string shape() const {
        const auto text = [](std::u16string_view units) { return std::string(units.begin(), units.end()); };
        std::string line;
        for (const GroupRecord& group : catalogue.groups) {
            std::string channels;
            for (const ChannelRecord& channel : catalogue.channels)
                if (channel.groupId == group.id)
                    channels += (channels.empty() ? "" : " ") + text(channel.title);
            line += text(group.name) + "(" + channels + ") ";
        }
        for (const ChannelRecord& channel : catalogue.channels)
            if (channel.groupId == 0)
                line += text(channel.title) + " ";
        line.pop_back();
        return line;
    }

    // Back to the catalogue of SetUp, between the cases of a table.
    void keepStart() {
        startChannels_ = catalogue.channels;
        startGroups_ = catalogue.groups;
    }
    void restoreStart() {
        catalogue.channels = startChannels_;
        catalogue.groups = startGroups_;
    }

    std::int32_t indexOf(std::u16string_view title) const {
        for (std::size_t k = 0; k < catalogue.channels.size(); ++k)
            if (catalogue.channels[k].title == title)
                return static_cast<std::int32_t>(k);
        return kNoChannel;
    }

    // The node of a channel, or with an empty title the node of the group at groupPosition.
    TreeNodePlace nodeOf(std::u16string_view title, std::int32_t groupPosition = kNoGroup) const {
        return title.empty() ? TreeNodePlace{groupPosition, kNoChannel} : TreePositionOf(catalogue, indexOf(title));
    }

    // Moves the channel to the place, as the window and the command line do; the shape afterwards, or
    // "stays" when there is no place to go.
    std::string moved(std::u16string_view title, const std::optional<ChannelPlace>& place) {
        if (!place)
            return "stays";
        MoveChannel(catalogue, indexOf(title), place->before, place->groupPosition);
        return shape();
    }

    std::string movedGroup(std::int32_t position, const std::optional<std::int32_t>& target) {
        if (!target)
            return "stays";
        MoveGroup(catalogue, position, *target);
        return shape();
    }

  private:
    std::vector<ChannelRecord> startChannels_;
    std::vector<GroupRecord> startGroups_;
};

constexpr char kStart[] = "G1(g1a g1b g1c) G2(g2a) r1 r2";

TEST_F(ChannelMovesTest, AStepPassesTheNeighbourAndCrossesIntoTheNextLevel) {
    ASSERT_EQ(shape(), kStart);
    keepStart();
    struct Case {
        const char16_t* title;
        int direction;
        const char* expected;
    } cases[] = {
        {u"g1a", -1, "stays"}, // the top of the first group
        {u"g1b", -1, "G1(g1b g1a g1c) G2(g2a) r1 r2"},
        {u"g1a", 1, "G1(g1b g1a g1c) G2(g2a) r1 r2"},
        {u"g1c", 1, "G1(g1a g1b) G2(g1c g2a) r1 r2"}, // the bottom of a group: the top of the next
        {u"g2a", 1, "G1(g1a g1b g1c) G2() g2a r1 r2"}, // the last group's bottom: the top of no group
        {u"g2a", -1, "G1(g1a g1b g1c g2a) G2() r1 r2"}, // the top of a group: the end of the one above
        {u"r1", -1, "G1(g1a g1b g1c) G2(g2a r1) r2"},  // the top of no group: the end of the last group
        {u"r1", 1, "G1(g1a g1b g1c) G2(g2a) r2 r1"},
        {u"r2", 1, "stays"}, // the last channel of no group
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        restoreStart();
        EXPECT_EQ(moved(c.title, ChannelStepPlace(catalogue, indexOf(c.title), c.direction)), c.expected);
    }
}

TEST_F(ChannelMovesTest, AChannelOfAGroupThatDoesNotExistHasNoNodeAndDoesNotMove) {
    catalogue.channels[indexOf(u"r1")].groupId = 999;
    const std::int32_t stray = indexOf(u"r1");
    EXPECT_FALSE(ChannelStepPlace(catalogue, stray, 1));
    EXPECT_FALSE(ChannelStepPlace(catalogue, stray, -1));
    EXPECT_FALSE(ChannelDropPlace(catalogue, stray, nodeOf(u"g1a"), false));
    EXPECT_FALSE(ChannelStepPlace(catalogue, ChannelCount(catalogue), -1));
    EXPECT_FALSE(ChannelStepPlace(catalogue, kNoChannel, 1));
}

TEST_F(ChannelMovesTest, ADroppedChannelGoesBeforeItsTargetOrToTheEndOfAGroup) {
    struct Case {
        const char16_t* dragged;
        const char16_t* target; // empty: the node of the group at targetGroup
        std::int32_t targetGroup;
        bool nearBottom;
        const char* expected;
    } cases[] = {
        {u"r2", u"", 1, false, "G1(g1a g1b g1c) G2(g2a r2) r1"}, // onto G2: its end
        {u"r2", u"", 0, true, "G1(g1a g1b g1c r2) G2(g2a) r1"},  // near a group's bottom all the same
        {u"g2a", u"g1a", kNoGroup, false, "G1(g2a g1a g1b g1c) G2() r1 r2"},
        {u"g2a", u"g1b", kNoGroup, true, "G1(g1a g2a g1b g1c) G2() r1 r2"}, // not the last: before it
        {u"g2a", u"g1c", kNoGroup, true, "G1(g1a g1b g1c g2a) G2() r1 r2"}, // the last, near its bottom
        {u"g1a", u"r2", kNoGroup, true, "G1(g1b g1c) G2(g2a) r1 r2 g1a"},
        {u"g1a", u"r1", kNoGroup, true, "G1(g1b g1c) G2(g2a) g1a r1 r2"},
        {u"r1", u"r1", kNoGroup, false, "stays"},
        {u"r1", u"", 2, false, "stays"}, // no such group node
    };
    keepStart();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        restoreStart();
        const std::int32_t targetGroup = c.targetGroup;
        const auto place = ChannelDropPlace(catalogue, indexOf(c.dragged), nodeOf(c.target, targetGroup), c.nearBottom);
        EXPECT_EQ(moved(c.dragged, place), c.expected);
    }
}

TEST_F(ChannelMovesTest, GroupsStepAndDropBeforeGroupsAndPastTheLastOnlyNearItsBottom) {
    addChannel(u"G3", u"g3a");
    ASSERT_EQ(shape(), "G1(g1a g1b g1c) G2(g2a) G3(g3a) r1 r2");
    keepStart();
    struct Case {
        std::int32_t position;
        int direction; // 0: a drop
        const char16_t* target;
        std::int32_t targetGroup;
        bool nearBottom;
        const char* expected;
    } cases[] = {
        {0, -1, nullptr, 0, false, "stays"},
        {0, 1, nullptr, 0, false, "G2(g2a) G1(g1a g1b g1c) G3(g3a) r1 r2"},
        {2, 1, nullptr, 0, false, "stays"},
        {2, -1, nullptr, 0, false, "G1(g1a g1b g1c) G3(g3a) G2(g2a) r1 r2"},
        {2, 0, u"", 0, false, "G3(g3a) G1(g1a g1b g1c) G2(g2a) r1 r2"},
        {0, 0, u"g3a", kNoGroup, false, "G2(g2a) G1(g1a g1b g1c) G3(g3a) r1 r2"}, // a channel's group
        {0, 0, u"", 2, true, "G2(g2a) G3(g3a) G1(g1a g1b g1c) r1 r2"},            // the last, near its bottom
        {0, 0, u"", 2, false, "G2(g2a) G1(g1a g1b g1c) G3(g3a) r1 r2"},
        {0, 0, u"r1", kNoGroup, false, "stays"},
        {1, 0, u"", 1, false, "stays"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        restoreStart();
        const auto target = c.direction != 0
                                ? GroupStepTarget(catalogue, c.position, c.direction)
                                : GroupDropTarget(catalogue, c.position, nodeOf(c.target, c.targetGroup), c.nearBottom);
        EXPECT_EQ(movedGroup(c.position, target), c.expected);
    }
}

} // namespace
