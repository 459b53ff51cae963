/*
 * Drives the channel tree through commands, moves, drops, keys and taps, and compares its nodes
 * with text lines drawn by shape(). SetUp adds a1, a2, b1, r1 and r2 at list positions 0 to 4, and
 * tests use those numbers until the list is reordered. The tree works on the catalogue through the
 * model, so both sides are checked. Its questions go to a callback that records them and returns a
 * preset answer, so no dialog waits for a user. A test that edits the catalogue directly calls
 * rebuild or refreshLabels to bring the nodes up to date.
 */
#include "ui/panes/ChannelTree.h"

#include "CatalogueFixture.h"
#include "ui/common/Commands.h"
#include "ui/panes/CatalogueModel.h"
#include "store/CatalogueGroups.h"
#include "store/CatalogueOrder.h"

#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace fv;
using fv::ui::ChannelTree;

// The tree with its drop in reach.
class TestTree : public ChannelTree {
  public:
    using ChannelTree::ChannelTree;
    using ChannelTree::dropEvent;
    using ChannelTree::state;
    using ChannelTree::EditingState;
};

// Groups "G1" (a1, a2) and "G2" (b1), then the channels of no group r1 and r2.
class ChannelTreeTest : public CatalogueFixture {
  protected:
    void SetUp() override {
        CatalogueFixture::SetUp();
        // The custom order keeps the channels as they were added, which the fixed positions in the
        // tests depend on.
        settings.customSort = 1;
        addChannel(u"G1", u"a1");
        addChannel(u"G1", u"a2");
        addChannel(u"G2", u"b1");
        addChannel(u"", u"r1");
        addChannel(u"", u"r2");
        // Makes a2 the one unread channel, and so the one bold node.
        catalogue.channels[1].allRead = false;
        model = std::make_unique<fv::ui::CatalogueModel>(catalogue, settings);
        tree = std::make_unique<TestTree>(*model, DisplayMetrics{});
        tree->resize(240, 300);
        tree->ask = [this](const QString& text, const QString& caption, bool) {
            questions.push_back(text);
            captions.push_back(caption);
            return answer;
        };
        tree->rebuild();
        // Shown and laid out here because the drop and tap tests need real item rectangles.
        tree->show();
        QApplication::processEvents();
    }

    // The tree as text: groups as "[name]", their channels indented.
    std::vector<std::string> shape() const {
        // Walks two levels only, as groups do not nest; a top node that is no group is a channel.
        std::vector<std::string> lines;
        for (int top = 0; top < tree->topLevelItemCount(); ++top) {
            QTreeWidgetItem* node = tree->topLevelItem(top);
            if (ChannelTree::isGroupNode(node)) {
                lines.push_back("[" + tree->fullName(node).toStdString() + "]");
                for (int child = 0; child < node->childCount(); ++child)
                    lines.push_back("  " + tree->fullName(node->child(child)).toStdString());
            } else {
                lines.push_back(tree->fullName(node).toStdString());
            }
        }
        return lines;
    }

    // Finds a channel by title because moves and deletions change positions. The first match wins,
    // and -1 means there is none.
    int indexOf(std::u16string_view title) const {
        for (std::size_t k = 0; k < catalogue.channels.size(); ++k)
            if (catalogue.channels[k].title == title)
                return static_cast<int>(k);
        return -1;
    }

    void selectChannel(std::u16string_view title) { tree->selectChannel(indexOf(title), true); }

    // Declared before the tree, which refers to it, so that the tree is destroyed first.
    std::unique_ptr<fv::ui::CatalogueModel> model;
    std::unique_ptr<TestTree> tree;
    std::vector<QString> questions;
    std::vector<QString> captions;
    // What the next question gets; false stands for a cancelled one.
    bool answer = true;
};

TEST_F(ChannelTreeTest, GroupsComeFirstWithTheirChannelsAndUnreadChannelsAreBold) {
    EXPECT_EQ(shape(), (std::vector<std::string>{"[G1]", "  a1", "  a2", "[G2]", "  b1", "r1", "r2"}));
    for (int k = 0; k < 5; ++k) {
        QTreeWidgetItem* node = tree->nodeOfChannel(k);
        ASSERT_NE(node, nullptr) << k;
        EXPECT_EQ(tree->channelOf(node), k);
        // Only position 1, a2, was marked unread in the set-up.
        EXPECT_EQ(node->font(0).bold(), k == 1) << k;
    }
    // Manage Channels shows no bold.
    tree->setManagePresentation(true);
    EXPECT_FALSE(tree->nodeOfChannel(1)->font(0).bold());
}

TEST_F(ChannelTreeTest, LabelsAreCutToTheTreeAndShownWholeWhileEdited) {
    const std::u16string longTitle = u"A channel title much too long to fit into a narrow tree";
    catalogue.channels[3].title = longTitle;
    tree->refreshLabels();
    QTreeWidgetItem* node = tree->nodeOfChannel(3);
    EXPECT_TRUE(node->text(0).endsWith(QStringLiteral("...")));
    // The node must be the current one, since the edit command works on the selection.
    tree->selectChannel(3, true);
    tree->runCommand(fv::ui::command::TreeEdit);
    EXPECT_EQ(node->text(0), QString::fromStdU16String(longTitle));
}

TEST_F(ChannelTreeTest, RefreshedLabelsFollowEachChannelWhereverTheListKeepsIt) {
    // The list mixes the groups' channels and holds a channel of a group that no longer exists (it has
    // no node): every node must still get its own channel's name and bold state.
    std::swap(catalogue.channels[0], catalogue.channels[3]);
    ChannelRecord stray = catalogue.channels[1];
    stray.groupId = 999;
    stray.title = u"stray";
    // The list is now r1, a2, stray, b1, a1, r2. With a2 ahead of a1, G1 is expected to show them
    // in that order too.
    catalogue.channels.insert(catalogue.channels.begin() + 2, stray);
    tree->rebuild();
    for (std::size_t k = 0; k < catalogue.channels.size(); ++k) {
        catalogue.channels[k].title = u"new " + catalogue.channels[k].title;
        // Even positions become read, so a2, b1 and r2 at 1, 3 and 5 must turn bold.
        catalogue.channels[k].allRead = k % 2 == 0;
    }
    // No rebuild here: the existing nodes have to find their own channels again, although the
    // stray one shifts the positions after it.
    tree->refreshLabels();
    EXPECT_EQ(shape(), (std::vector<std::string>{"[G1]", "  new a2", "  new a1", "[G2]", "  new b1", "new r1",
                                                 "new r2"}));
    for (int k = 0; k < static_cast<int>(catalogue.channels.size()); ++k) {
        QTreeWidgetItem* node = tree->nodeOfChannel(k);
        if (k == 2) // the stray channel
            continue;
        ASSERT_NE(node, nullptr) << k;
        EXPECT_EQ(tree->fullName(node), QString::fromStdU16String(catalogue.channels[k].title)) << k;
        EXPECT_EQ(node->font(0).bold(), k % 2 != 0) << k;
    }
}

TEST_F(ChannelTreeTest, ANarrowerTreeCutsItsLabelsAgain) {
    catalogue.channels[3].title = u"A title that fits the tree";
    tree->refreshLabels();
    QTreeWidgetItem* node = tree->nodeOfChannel(3);
    ASSERT_FALSE(node->text(0).endsWith(QStringLiteral("...")));
    // The resize alone must cut the label; refreshLabels is not called again.
    tree->resize(100, 300);
    EXPECT_TRUE(node->text(0).endsWith(QStringLiteral("...")));
}

TEST_F(ChannelTreeTest, RenamingAChannelKeepsItsTitleAndInTheNameOrderMovesItsNode) {
    selectChannel(u"r1");
    tree->runCommand(fv::ui::command::TreeEdit);
    // Setting the text while the node is edited stands in for what the user types, and the rename
    // goes through to the catalogue.
    tree->currentItem()->setText(0, QStringLiteral("Renamed"));
    EXPECT_EQ(catalogue.channels[3].title, u"Renamed");
    // A title given by the user is no longer to be replaced by the one in the feed.
    EXPECT_FALSE(catalogue.channels[3].takeTitleFromFeed);
    EXPECT_EQ(tree->fullName(tree->nodeOfChannel(3)), QStringLiteral("Renamed"));

    // An empty name changes nothing.
    selectChannel(u"r2");
    tree->runCommand(fv::ui::command::TreeEdit);
    tree->currentItem()->setText(0, QString());
    EXPECT_EQ(catalogue.channels[4].title, u"r2");

    // The list is sorted and the setting switched before the rebuild, so that list, setting and
    // nodes agree on the name order.
    ApplyNameOrder(catalogue);
    settings.customSort = 0;
    tree->rebuild();
    selectChannel(u"a1");
    tree->runCommand(fv::ui::command::TreeEdit);
    tree->currentItem()->setText(0, QStringLiteral("zz"));
    // G1 turns from a1, a2 into a2, zz. Case is ignored: r2 stands before Renamed because 2 sorts
    // before e.
    EXPECT_EQ(shape(), (std::vector<std::string>{"[G1]", "  a2", "  zz", "[G2]", "  b1", "r2", "Renamed"}));
    // The selection follows the renamed channel to its new place.
    EXPECT_EQ(tree->fullName(tree->currentItem()), QStringLiteral("zz"));
}

TEST_F(ChannelTreeTest, DeletingAsksFirstAndACancelledQuestionKeepsEverything) {
    answer = false;
    selectChannel(u"b1");
    tree->runCommand(fv::ui::command::TreeDelete);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], QStringLiteral("The channel will be deleted. Are you sure? "));
    EXPECT_EQ(captions[0], QStringLiteral("Confirm Delete"));
    EXPECT_EQ(ChannelCount(catalogue), 5);

    // The only channel of a group: the empty group stays, and the next channel is shown.
    answer = true;
    // Created after the cancelled deletion, so it counts only what the confirmed one emits.
    QSignalSpy chosen(tree.get(), &ChannelTree::channelChosen);
    tree->runCommand(fv::ui::command::TreeDelete);
    EXPECT_EQ(shape(), (std::vector<std::string>{"[G1]", "  a1", "  a2", "[G2]", "r1", "r2"}));
    ASSERT_EQ(chosen.count(), 1);
    // The signal carries a position that is valid after the deletion, so it can be looked up in
    // the shortened list.
    EXPECT_EQ(catalogue.channels[chosen.at(0).at(0).toInt()].title, u"r1");

    // G2 lost its only channel above, so its question does not mention content; G1 still has two
    // channels and gets the longer one.
    tree->setCurrentItem(tree->topLevelItem(1));
    tree->runCommand(fv::ui::command::TreeDelete);
    EXPECT_EQ(questions.back(), QStringLiteral("The group will be deleted. Are you sure? "));
    tree->setCurrentItem(tree->topLevelItem(0));
    tree->runCommand(fv::ui::command::TreeDelete);
    EXPECT_EQ(questions.back(),
              QStringLiteral("The group will be deleted along with its content. Are you sure? "));
    // Deleting a group takes its channels along, while r1 and r2 belong to none and stay.
    EXPECT_EQ(shape(), (std::vector<std::string>{"r1", "r2"}));
    EXPECT_EQ(GroupCount(catalogue), 0);
}

TEST_F(ChannelTreeTest, UpAndDownMoveWithinALevelAndAcrossGroups) {
    selectChannel(u"a1");
    EXPECT_FALSE(tree->canMove(-1)); // the first channel of the first group
    EXPECT_TRUE(tree->canMove(1));
    // Within a group a step swaps neighbours; at its edge, as in the next step, the channel
    // changes group instead.
    tree->move(1);
    EXPECT_EQ(shape(), (std::vector<std::string>{"[G1]", "  a2", "  a1", "[G2]", "  b1", "r1", "r2"}));
    EXPECT_EQ(tree->fullName(tree->currentItem()), QStringLiteral("a1"));
    tree->move(1); // the bottom of G1: the top of G2
    EXPECT_EQ(shape(), (std::vector<std::string>{"[G1]", "  a2", "[G2]", "  a1", "  b1", "r1", "r2"}));
    selectChannel(u"r1");
    tree->move(-1); // the first channel of no group: the end of the last group
    EXPECT_EQ(shape(), (std::vector<std::string>{"[G1]", "  a2", "[G2]", "  a1", "  b1", "  r1", "r2"}));
    tree->move(1);
    tree->move(1); // the bottom of the last group: before the channels of no group... and on
    // The first of the two moves takes r1 out of G2 to stand before r2, and the second puts it
    // behind r2.
    EXPECT_EQ(shape(), (std::vector<std::string>{"[G1]", "  a2", "[G2]", "  a1", "  b1", "r2", "r1"}));
    tree->setCurrentItem(tree->topLevelItem(1));
    EXPECT_TRUE(tree->canMove(-1));
    // G2 is the last group. The channels of no group below it do not count as places for a group
    // to move to.
    EXPECT_FALSE(tree->canMove(1));
    // The group takes its channels a1 and b1 with it and stays selected.
    tree->move(-1);
    EXPECT_EQ(shape(), (std::vector<std::string>{"[G2]", "  a1", "  b1", "[G1]", "  a2", "r2", "r1"}));
    EXPECT_EQ(tree->fullName(tree->currentItem()), QStringLiteral("G2"));
}

TEST_F(ChannelTreeTest, MovingInTheNameOrderAsksToMakeItTheCustomOrder) {
    ApplyNameOrder(catalogue);
    settings.customSort = 0;
    tree->rebuild();
    QSignalSpy requests(tree.get(), &ChannelTree::request);
    answer = false;
    selectChannel(u"r1");
    // The declined question must leave both the tree and the name order as they were.
    tree->move(1);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], QStringLiteral("A new custom sorting will be created. Continue anyway?"));
    EXPECT_EQ(captions[0], QStringLiteral("feedVolta"));
    EXPECT_EQ(shape(), (std::vector<std::string>{"[G1]", "  a1", "  a2", "[G2]", "  b1", "r1", "r2"}));
    EXPECT_TRUE(IsNameOrderApplied(catalogue));

    answer = true;
    // Accepting does two things: the order becomes a custom one, and the move that raised the
    // question is carried out.
    tree->move(1);
    EXPECT_FALSE(IsNameOrderApplied(catalogue));
    EXPECT_EQ(settings.customSort, 1);
    bool custom = false;
    // Looks for the command number among the requests, as the test does not fix how many are
    // emitted or in what order.
    for (const auto& request : requests)
        custom = custom || request.at(0).toInt() == 40070;
    EXPECT_TRUE(custom);
    EXPECT_EQ(shape(), (std::vector<std::string>{"[G1]", "  a1", "  a2", "[G2]", "  b1", "r2", "r1"}));
}

TEST_F(ChannelTreeTest, DraggingMovesChannelsIntoGroupsBeforeChannelsAndGroupsBeforeGroups) {
    const auto drop = [this](QTreeWidgetItem* dragged, QTreeWidgetItem* target, bool nearBottom = false) {
        // The event carries empty data and no source, so the current item is what tells the tree
        // which node is dragged.
        tree->setCurrentItem(dragged);
        const QRect rect = tree->visualItemRect(target);
        // The height within the row matters: 2 pixels below its top is the usual drop, and just
        // above its bottom asks for the place after the last group.
        const QPoint point(rect.center().x(), nearBottom ? rect.bottom() - 1 : rect.top() + 2);
        QMimeData data;
        QDropEvent event(QPointF(point), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        tree->dropEvent(&event);
    };
    // Positions are looked up anew for each drop because the one before may have reordered the
    // list.
    drop(tree->nodeOfChannel(indexOf(u"r2")), tree->topLevelItem(1)); // onto G2: its end
    EXPECT_EQ(shape(), (std::vector<std::string>{"[G1]", "  a1", "  a2", "[G2]", "  b1", "  r2", "r1"}));
    EXPECT_EQ(tree->fullName(tree->currentItem()), QStringLiteral("r2"));
    drop(tree->nodeOfChannel(indexOf(u"b1")), tree->nodeOfChannel(indexOf(u"a1"))); // before a1
    EXPECT_EQ(shape(), (std::vector<std::string>{"[G1]", "  b1", "  a1", "  a2", "[G2]", "  r2", "r1"}));
    drop(tree->topLevelItem(1), tree->topLevelItem(0)); // G2 before G1
    EXPECT_EQ(shape(), (std::vector<std::string>{"[G2]", "  r2", "[G1]", "  b1", "  a1", "  a2", "r1"}));
    // G2 already stands before G1, so a drop near the top would change nothing; only the lower
    // point can send it behind.
    drop(tree->topLevelItem(0), tree->topLevelItem(1), true); // the last group, near its bottom: to the end
    EXPECT_EQ(shape(), (std::vector<std::string>{"[G1]", "  b1", "  a1", "  a2", "[G2]", "  r2", "r1"}));

    // Nothing moves onto itself, onto nothing, or while a refresh runs.
    tree->refreshing = [] { return true; };
    // Without a refresh this drop would put r1 at the end of G1, as the first drop did with r2 and
    // G2, so an unchanged tree shows the refusal.
    drop(tree->nodeOfChannel(indexOf(u"r1")), tree->topLevelItem(0));
    EXPECT_EQ(shape(), (std::vector<std::string>{"[G1]", "  b1", "  a1", "  a2", "[G2]", "  r2", "r1"}));
}

TEST_F(ChannelTreeTest, TheDropDownClosesOnAChosenChannelButNotOnArrowKeys) {
    tree->setDropDown(true);
    selectChannel(u"a1");
    QSignalSpy closes(tree.get(), &ChannelTree::closeDropDown);
    QSignalSpy chosen(tree.get(), &ChannelTree::channelChosen);
    tree->setFocus();
    // The key goes from a1 to a2: the channel is chosen, but the list stays open so that the user
    // can go on.
    QTest::keyClick(tree.get(), Qt::Key_Down);
    EXPECT_EQ(closes.count(), 0);
    ASSERT_EQ(chosen.count(), 1);

    // A tap on another channel closes it at once and shows that channel.
    QTreeWidgetItem* other = tree->nodeOfChannel(indexOf(u"r1"));
    // Mouse events go to the viewport, whose coordinates visualItemRect uses.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(other).center());
    EXPECT_EQ(closes.count(), 1);
    EXPECT_EQ(chosen.count(), 2);

    // A tap on the selected channel closes it after a moment.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(other).center());
    // Still 1 right after the tap: the close comes later, and the wait below allows it up to a
    // second.
    EXPECT_EQ(closes.count(), 1);
    EXPECT_TRUE(closes.wait(1000));
    // The selection did not change, so the channel is not announced again.
    EXPECT_EQ(chosen.count(), 2);
}

TEST_F(ChannelTreeTest, AddingAGroupPutsItAfterTheGroupOfTheSelectionAndEditsIt) {
    selectChannel(u"a2");
    tree->runCommand(fv::ui::command::TreeAddGroup);
    // The selected node is a channel, yet the new group goes after the whole of G1 and not between
    // its channels.
    EXPECT_EQ(shape(),
              (std::vector<std::string>{"[G1]", "  a1", "  a2", "[New Group]", "[G2]", "  b1", "r1", "r2"}));
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(1));
    // The new node is already open for editing, so the user can type over the placeholder name.
    EXPECT_EQ(tree->state(), TestTree::EditingState);
}

TEST_F(ChannelTreeTest, AddingAChannelAsksTheWizardForTheGroupOfTheSelection) {
    struct Case {
        const char16_t* selected; // empty: the selection is cleared
        std::int32_t groupPosition; // -1: no group
    } cases[] = {{u"a2", 0}, {u"b1", 1}, {u"r1", -1}, {u"", -1}};
    // Goes through a channel in each group, one of no group and an empty selection.
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.selected).toStdString());
        if (*c.selected != 0)
            selectChannel(c.selected);
        else
            tree->setCurrentItem(nullptr);
        // A new spy for each case, so that exactly one request is expected every time.
        QSignalSpy requests(tree.get(), &ChannelTree::request);
        tree->runCommand(fv::ui::command::TreeAddChannel);
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests[0].at(0).toInt(), 40056);
        // The second argument is the group's id, not its position; 0 stands for no group.
        EXPECT_EQ(requests[0].at(1).toInt(), c.groupPosition < 0 ? 0 : GroupIdAt(catalogue, c.groupPosition));
    }
    tree->setCurrentItem(tree->topLevelItem(1)); // the node of group G2
    QSignalSpy requests(tree.get(), &ChannelTree::request);
    tree->runCommand(fv::ui::command::TreeAddChannel);
    ASSERT_EQ(requests.size(), 1);
    // A selected group node counts as its own group, giving the same id as the selected b1 did.
    EXPECT_EQ(requests[0].at(1).toInt(), GroupIdAt(catalogue, 1));
}

} // namespace
