#include "WindowFixture.h"

#include "store/AppSettings.h"
#include "store/CatalogueChannels.h"
#include "ui/common/MainLayout.h"

#include <QScrollBar>
#include <QTreeWidget>

using fv::ui::command::HidePreview;
using fv::ui::command::Mode1;
using fv::ui::command::Mode2;
using fv::ui::command::PreviewBottom;
using fv::ui::command::PreviewLeft;
using fv::ui::command::PreviewRight;
using fv::ui::command::PreviewTop;

namespace {

struct ProfileRects {
    const char* profile;
    QRect mode2List;
    QRect mode2Preview;
    QRect mode1Tree;
    QRect mode1Preview;
};

// The default arrangement of every profile: the panes reach down to the soft-key bar (Scale(26) high)
// wherever they are extended to the bottom.
const ProfileRects kDefaults[] = {
    // 480x640 at 192 dpi: Scale and ScaleRes double; the bar is 52 high.
    {"vga", {0, 44, 480, 200}, {0, 264, 480, 324}, {0, 0, 480, 198}, {0, 218, 480, 370}},
    {"qvga", {0, 22, 240, 100}, {0, 132, 240, 162}, {0, 0, 240, 99}, {0, 109, 240, 185}},
    // A square screen is portrait.
    {"square", {0, 22, 240, 100}, {0, 132, 240, 82}, {0, 0, 240, 99}, {0, 109, 240, 105}},
    // Landscape: mode 1 puts the tree left of the preview, both reaching the bar.
    {"landscape", {0, 22, 320, 68}, {0, 100, 320, 114}, {0, 0, 150, 214}, {160, 0, 160, 214}},
};

class LayoutTest : public WindowFixture {};

TEST_F(LayoutTest, DefaultRectanglesOfEveryProfileInBothModes) {
    for (const ProfileRects& expected : kDefaults) {
        SCOPED_TRACE(expected.profile);
        open(expected.profile);
        EXPECT_EQ(window().settings().layoutMode, 2);
        EXPECT_EQ(itemList(), expected.mode2List);
        EXPECT_EQ(preview(), expected.mode2Preview);
        EXPECT_EQ(tree(), QRect()); // the drop-down is closed

        run(Mode2); // selects layout mode 1
        EXPECT_EQ(window().settings().layoutMode, 1);
        EXPECT_EQ(tree(), expected.mode1Tree);
        EXPECT_EQ(preview(), expected.mode1Preview);
        EXPECT_EQ(itemList(), QRect());

        run(Mode1); // back to layout mode 2
        EXPECT_EQ(itemList(), expected.mode2List);
        EXPECT_EQ(preview(), expected.mode2Preview);
    }
}

TEST_F(LayoutTest, SpanningPanesFollowTheWindowWidth) {
    // The command line writes setting.conf with the small screen's rectangles.
    fv::AppSettings small{};
    fv::SetDefaultSettings(small);
    ASSERT_TRUE(fv::SaveSettings(small));
    open("vga");
    EXPECT_EQ(itemList().width(), 480);
    EXPECT_EQ(preview().width(), 480);
    run(Mode2);
    EXPECT_EQ(tree().width(), 480);
    EXPECT_EQ(preview().width(), 480);

    window().resize(600, 640);
    QApplication::processEvents();
    EXPECT_EQ(tree().width(), 600);
    EXPECT_EQ(preview().width(), 600);
}

// A device root laid out for the large screen, opened on the landscape one: the large screen's panes would
// leave the preview no room beside the tree and a strip under the list.
TEST_F(LayoutTest, PanesLaidOutForAnotherScreenTakeThisScreensDefaults) {
    fv::AppSettings large{};
    fv::SetDefaultSettings(large, fv::ui::ProfileNamed(QStringLiteral("vga")).metrics);
    ASSERT_TRUE(fv::SaveSettings(large));
    const ProfileRects& landscape = kDefaults[3];
    open(landscape.profile);
    EXPECT_EQ(itemList(), landscape.mode2List);
    EXPECT_EQ(preview(), landscape.mode2Preview);
    run(Mode2);
    EXPECT_EQ(tree(), landscape.mode1Tree);
    EXPECT_EQ(preview(), landscape.mode1Preview);
}

TEST_F(LayoutTest, SoftKeyBarTakesTheBottomStrip) {
    open("qvga");
    EXPECT_EQ(window().softKeys().geometry(), QRect(0, 294, 240, 26));
    open("vga");
    EXPECT_EQ(window().softKeys().geometry(), QRect(0, 588, 480, 52));
}

TEST_F(LayoutTest, ModeTwoSplitterStopsAtTheHeaderAndAboveTheBar) {
    open("qvga");
    fv::ui::MainLayout& layout = window().layout();
    // Up past the header: a step that would make the list negative is not taken.
    layout.moveSplitter(-100, 0);
    EXPECT_EQ(itemList(), QRect(0, 22, 240, 0));
    layout.moveSplitter(-1, 0);
    EXPECT_EQ(itemList(), QRect(0, 22, 240, 0));
    EXPECT_EQ(preview(), QRect(0, 32, 240, 262));
    // Down: the list and the gap stay below the pane area less the header (294 - 22).
    layout.moveSplitter(261, 0);
    EXPECT_EQ(itemList().height(), 261);
    layout.moveSplitter(1, 0);
    EXPECT_EQ(itemList().height(), 261);
    EXPECT_EQ(preview(), QRect(0, 293, 240, 1));
    // The stored geometry follows the drag.
    EXPECT_EQ(window().settings().listLayout.list[fv::kPortrait].height, 261);
}

TEST_F(LayoutTest, ModeOneTreeShrinksToNothingWhenDraggedPastTheTop) {
    open("qvga");
    run(Mode2);
    window().layout().moveSplitter(-150, 0);
    EXPECT_EQ(tree(), QRect(0, 0, 240, 0));
    EXPECT_EQ(preview(), QRect(0, 10, 240, 284));
}

TEST_F(LayoutTest, DraggingTheSplitterWithTheMouse) {
    open("qvga");
    QWidget& w = window();
    EXPECT_TRUE(window().layout().splitterHit(100, 127));
    EXPECT_FALSE(window().layout().splitterHit(100, 121));
    QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(100, 127));
    QTest::mouseMove(&w, QPoint(100, 157));
    QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(100, 157));
    EXPECT_EQ(itemList(), QRect(0, 22, 240, 130));
    EXPECT_EQ(preview(), QRect(0, 162, 240, 132));
}

TEST_F(LayoutTest, LandscapeSplitterMovesBothPanesOrNeither) {
    open("landscape");
    run(Mode2);
    window().layout().moveSplitter(0, 40);
    EXPECT_EQ(tree(), QRect(0, 0, 190, 214));
    EXPECT_EQ(preview(), QRect(200, 0, 120, 214));
    // The preview cannot narrow to nothing: the tree does not widen either.
    window().layout().moveSplitter(0, 120);
    EXPECT_EQ(tree(), QRect(0, 0, 190, 214));
    EXPECT_EQ(preview(), QRect(200, 0, 120, 214));
}

TEST_F(LayoutTest, HidePreviewIsKeptPerOrientation) {
    open("qvga");
    run(HidePreview);
    EXPECT_EQ(preview(), QRect());
    EXPECT_EQ(itemList(), QRect(0, 22, 240, 272));
    EXPECT_TRUE(item(HidePreview)->isChecked());

    window().resize(320, 240); // turned to landscape: its preview is still shown
    QApplication::processEvents();
    EXPECT_EQ(preview(), QRect(0, 100, 320, 114));
    EXPECT_FALSE(item(HidePreview)->isChecked());

    window().resize(240, 320);
    QApplication::processEvents();
    EXPECT_EQ(preview(), QRect());
}

TEST_F(LayoutTest, HidePreviewDoesNothingInModeOne) {
    open("qvga");
    run(Mode2);
    EXPECT_FALSE(item(HidePreview)->isEnabled());
    EXPECT_FALSE(item(HidePreview)->isChecked());
    run(HidePreview);
    EXPECT_EQ(preview(), QRect(0, 109, 240, 185));
}

TEST_F(LayoutTest, PreviewPositionPerModeAndOrientation) {
    open("qvga");
    run(PreviewTop);
    EXPECT_EQ(preview(), QRect(0, 22, 240, 100));
    EXPECT_EQ(itemList(), QRect(0, 132, 240, 162));
    EXPECT_TRUE(item(PreviewTop)->isChecked());
    EXPECT_FALSE(item(PreviewBottom)->isChecked());
    EXPECT_FALSE(item(PreviewLeft)->isEnabled());

    // Mode 1 in landscape: only Left and Right apply, and Left sets the landscape flag alone.
    window().resize(320, 240);
    run(Mode2);
    EXPECT_FALSE(item(PreviewTop)->isEnabled());
    EXPECT_FALSE(item(PreviewBottom)->isEnabled());
    EXPECT_TRUE(item(PreviewLeft)->isEnabled());
    EXPECT_TRUE(item(PreviewRight)->isChecked());
    run(PreviewLeft);
    EXPECT_EQ(preview(), QRect(0, 0, 150, 214));
    EXPECT_EQ(tree(), QRect(160, 0, 160, 214));
    EXPECT_TRUE(item(PreviewLeft)->isChecked());
    EXPECT_EQ(window().settings().treeLayout.previewFirst[fv::kPortrait], 0);
    EXPECT_EQ(window().settings().treeLayout.previewFirst[fv::kLandscape], 1);
}

TEST_F(LayoutTest, HeaderTapOpensAndClosesTheDropDown) {
    open("qvga");
    QWidget& w = window();
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(100, 10));
    EXPECT_TRUE(window().dropDownOpen());
    // From the header's icon to the right edge, under the header, a row for each channel (none here):
    // the least height.
    EXPECT_EQ(tree(), QRect(30, 22, 210, 50));
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(100, 10));
    EXPECT_FALSE(window().dropDownOpen());
}

// The drop-down spans the screen from the header's icon, under the header, and shows every channel of a
// short list whole; a long one scrolls inside it, above the soft-key bar.
TEST_F(LayoutTest, TheDropDownTakesTheWidthAndAsManyRowsAsTheScreenHas) {
    struct Case {
        const char* profile;
        int channels;
        QRect place; // x, y and width; the height is checked against the rows
        bool scrolls;
    };
    const Case cases[] = {
        {"qvga", 3, {30, 22, 210, 0}, false},  {"vga", 3, {60, 44, 420, 0}, false},
        {"landscape", 3, {30, 22, 290, 0}, false}, {"qvga", 40, {30, 22, 210, 0}, true},
        {"landscape", 40, {30, 22, 290, 0}, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.profile << ", " << test.channels << " channels");
        open(test.profile);
        for (int k = 0; k < test.channels; ++k)
            fv::AddImportedChannel(window().catalogue(), u"", u"Channel with a rather long name",
                                   u"http://127.0.0.1:9/" + std::u16string(1, static_cast<char16_t>(u'A' + k)));
        window().panes().rebuildTree();
        window().setDropDownOpen(true);
        QApplication::processEvents();
        auto* dropDown = qobject_cast<QTreeWidget*>(window().panes().widgets().tree);
        ASSERT_NE(dropDown, nullptr);
        EXPECT_EQ(tree().topLeft(), test.place.topLeft());
        EXPECT_EQ(tree().width(), test.place.width());
        EXPECT_LT(tree().bottom(), window().softKeys().y());
        EXPECT_EQ(dropDown->verticalScrollBar()->isVisible(), test.scrolls);
        if (!test.scrolls) { // every row whole, and no more room than a row
            const QRect last = dropDown->visualItemRect(dropDown->topLevelItem(test.channels - 1));
            EXPECT_LT(tree().height() - last.bottom(), 2 * dropDown->sizeHintForRow(0));
        }
    }
}

} // namespace
