#include "CatalogueFixture.h"
#include "WindowFixture.h"
#include "store/CatalogueGroups.h"
#include "store/CatalogueOrder.h"
#include "store/CatalogueStorage.h"
#include "store/ChannelRecords.h"
#include "ui/panes/CatalogueModel.h"
#include "ui/panes/CataloguePanes.h"
#include "ui/panes/ChannelTree.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using namespace fv;
using fv::ui::CatalogueModel;

// The model over groups "G1" (a1, a2) and "G2" (b1) and the channel of no group r1, with a tree that
// follows it.
class CatalogueModelTest : public CatalogueFixture {
  protected:
    void SetUp() override {
        CatalogueFixture::SetUp();
        settings.customSort = 1;
        addChannel(u"G1", u"a1");
        addChannel(u"G1", u"a2");
        addChannel(u"G2", u"b1");
        addChannel(u"", u"r1");
        tree = std::make_unique<ui::ChannelTree>(model, DisplayMetrics{});
        tree->rebuild();
    }

    QString nodeName(int index) const { return tree->fullName(tree->nodeOfChannel(index)); }

    CatalogueModel model{catalogue, settings};
    std::unique_ptr<ui::ChannelTree> tree;
};

TEST_F(CatalogueModelTest, ARenameInTheCustomOrderChangesOneChannelAndItsNodeAlone) {
    QSignalSpy changed(&model, &CatalogueModel::channelChanged);
    QSignalSpy structure(&model, &CatalogueModel::structureChanged);
    QTreeWidgetItem* node = tree->nodeOfChannel(2);
    EXPECT_EQ(model.renameChannel(2, u"Renamed"), 2);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 2);
    EXPECT_EQ(structure.count(), 0);
    // The same node, not a tree built again, shows the new name; the title is the user's from now on.
    EXPECT_EQ(tree->nodeOfChannel(2), node);
    EXPECT_EQ(nodeName(2), QStringLiteral("Renamed"));
    EXPECT_FALSE(catalogue.channels[2].takeTitleFromFeed);
    std::vector<ChannelRecord> stored;
    ASSERT_TRUE(LoadChannelRecords(stored));
    EXPECT_EQ(stored[2].title, u"Renamed");
}

TEST_F(CatalogueModelTest, ARenameInTheNameOrderMovesTheChannelAsAStructureChange) {
    ApplyNameOrder(catalogue);
    settings.customSort = 0;
    tree->rebuild();
    QSignalSpy changed(&model, &CatalogueModel::channelChanged);
    QSignalSpy structure(&model, &CatalogueModel::structureChanged);
    const int moved = model.renameChannel(0, u"zz");
    EXPECT_EQ(catalogue.channels[moved].title, u"zz");
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(structure.count(), 1);
    // Its node is the last of G1 now, and stays selected.
    EXPECT_EQ(tree->fullName(tree->topLevelItem(0)->child(1)), QStringLiteral("zz"));
    EXPECT_EQ(tree->channelOf(tree->topLevelItem(0)->child(1)), moved);
    EXPECT_EQ(settings.selectedChannel, moved);
}

TEST_F(CatalogueModelTest, DeletingAGroupChangesTheStructureAndLeavesNoChannelCurrent) {
    ASSERT_TRUE(model.showChannel(0) || catalogue.currentChannel == 0);
    QSignalSpy structure(&model, &CatalogueModel::structureChanged);
    QSignalSpy current(&model, &CatalogueModel::currentChannelChanged);
    model.deleteGroup(0);
    EXPECT_EQ(structure.count(), 1);
    ASSERT_EQ(current.count(), 1);
    EXPECT_EQ(current.at(0).at(0).toInt(), -1);
    EXPECT_EQ(GroupCount(catalogue), 1);
    EXPECT_EQ(tree->topLevelItemCount(), 2); // G2 and r1
    EXPECT_EQ(nodeName(0), QStringLiteral("b1"));
}

TEST_F(CatalogueModelTest, RenamingAGroupInPlaceChangesItsNodeAndKeepsTheTree) {
    QSignalSpy group(&model, &CatalogueModel::groupChanged);
    QSignalSpy structure(&model, &CatalogueModel::structureChanged);
    QTreeWidgetItem* node = tree->topLevelItem(1);
    EXPECT_EQ(model.renameGroup(1, u"Second"), 1);
    ASSERT_EQ(group.count(), 1);
    EXPECT_EQ(structure.count(), 0);
    EXPECT_EQ(tree->topLevelItem(1), node);
    EXPECT_EQ(tree->fullName(node), QStringLiteral("Second"));
}

TEST_F(CatalogueModelTest, MovesGoWhereTheTreeShowsThemAndNothingMovesPastAnEnd) {
    QSignalSpy structure(&model, &CatalogueModel::structureChanged);
    EXPECT_FALSE(model.stepChannel(0, -1)); // the first channel of the first group
    EXPECT_FALSE(model.stepGroup(1, 1));
    EXPECT_EQ(structure.count(), 0);
    EXPECT_EQ(model.stepChannel(3, -1), 3); // r1 to the end of G2
    EXPECT_EQ(catalogue.channels[3].groupId, GroupIdAt(catalogue, 1));
    EXPECT_EQ(model.dropGroup(1, TreeNodePlace{0, kNoChannel}, false), 0);
    EXPECT_EQ(catalogue.groups[0].name, u"G2");
    EXPECT_EQ(structure.count(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2); // b1 and r1 under G2
}

// The header of layout mode 2 follows the model: a rename of the current channel repaints it.
class HeaderFollowsModelTest : public WindowFixture {};

TEST_F(HeaderFollowsModelTest, ARenameOfTheShownChannelRepaintsTheHeaderOnce) {
    {
        AppSettings stored;
        SetDefaultSettings(stored);
        auto catalogue = CreateCatalogue(stored);
        AddImportedChannel(*catalogue, u"", u"Tea Times", u"http://127.0.0.1:9/tea");
        AddImportedChannel(*catalogue, u"", u"Coffee", u"http://127.0.0.1:9/coffee");
        ASSERT_TRUE(SaveChannels(*catalogue));
    }
    ui::MainWindow& shown = open();
    run(ui::command::Mode1); // layout mode 2, with the header
    run(ui::command::ShowChannel, 0);
    EXPECT_EQ(shown.channelHeader().accessibleName(), QStringLiteral("Tea Times"));

    CatalogueModel& model = shown.panes().model();
    QSignalSpy changed(&model, &CatalogueModel::channelChanged);
    model.renameChannel(0, u"Morning Tea");
    QApplication::processEvents();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(shown.channelHeader().accessibleName(), QStringLiteral("Morning Tea"));
    auto& panes = dynamic_cast<ui::CataloguePanes&>(shown.panes());
    EXPECT_EQ(panes.tree().fullName(panes.tree().nodeOfChannel(0)), QStringLiteral("Morning Tea"));

    // Another channel chosen in the tree: the header follows the current channel, once the channel pacing
    // lets it.
    panes.tree().selectChannel(1);
    for (int k = 0; k < 200 && shown.channelHeader().accessibleName() != QStringLiteral("Coffee"); ++k)
        QTest::qWait(10);
    EXPECT_EQ(shown.channelHeader().accessibleName(), QStringLiteral("Coffee"));
}

} // namespace
