/*
 * Puts items into a catalogue, shows an ItemList over it at normal or double scale, and checks
 * scrolling, hit tests, title layout, keys, taps and what screen readers are told. The items are
 * set before the list is made, because makeList() refreshes it from the catalogue and lets pending
 * events settle. Heights and positions are mostly worked out from the list's own row height, since
 * that depends on the font. Input goes in as simulated keys and mouse events, and signal spies
 * record what comes out.
 */
#include "ui/panes/ItemList.h"

#include "CatalogueFixture.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace fv;
using fv::ui::ItemList;

// Scale 2 is the high-resolution screen; other values leave it off.
DisplayMetrics AtScale(int scale) {
    DisplayMetrics metrics;
    metrics.highResolution = scale == 2;
    return metrics;
}

// The lists are built on the fixture's own catalogue, so a test changes its items through
// setItems() or directly, and then makes the list.
class ItemListTest : public CatalogueFixture {
  protected:
    void SetUp() override {
        CatalogueFixture::SetUp();
        addChannel(u"", u"One");
    }

    // count items in the catalogue's list; every third one read.
    void setItems(int count) {
        catalogue.items.clear();
        for (int k = 0; k < count; ++k) {
            FeedItem item;
            // The letters start again after 26 items, so titles are unique only in shorter lists.
            item.title = u"Item " + std::u16string(1, static_cast<char16_t>(u'A' + k % 26));
            // Items 0, 3, 6 and so on are read, which makes the first one read and the second
            // unread.
            item.readFlag = k % 3 == 0 ? 1 : 0;
            catalogue.items.push_back(item);
        }
    }

    std::unique_ptr<ItemList> makeList(int scale, int width, int height) {
        auto list = std::make_unique<ItemList>(catalogue, AtScale(scale));
        list->resize(width, height);
        list->show();
        list->refresh(true, true);
        // Handles the pending show and resize events, so the view's size and the scroll bar are
        // settled before a test measures them.
        QApplication::processEvents();
        return list;
    }

    // The row height of the lists at the scale: Scale(27), or more where the face draws two lines taller.
    int rowAt(int scale) { return ItemList(catalogue, AtScale(scale)).rowHeight(); }
};

TEST_F(ItemListTest, ScrollRangeIsTheRowsBeyondTheViewAndPagesAreAQuarterOfIt) {
    // The view is heightRows rows plus heightExtra pixels high, so the cases still hold where the
    // font makes rows taller. The field line is the expected single step in pixels.
    struct Case {
        int scale, items, heightRows, heightExtra, line;
        bool bar;
    };
    const Case cases[] = {
        {1, 10, 3, 19, 6, true},
        {2, 10, 1, 46, 12, true},
        {1, 3, 3, 19, 6, false}, // everything fits: no bar
        {2, 2, 2, 0, 12, false}, // exactly
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << test.scale << ", " << test.items << " items");
        setItems(test.items);
        const int row = rowAt(test.scale);
        const int height = test.heightRows * row + test.heightExtra;
        const auto list = makeList(test.scale, 200, height);
        // With rows of 27 pixels, the first case has a view of 3 * 27 + 19 = 100 and a range of
        // 270 - 100 = 170, so a page is 42. Where all the rows fit the difference is zero or
        // negative, and the range is 0.
        const int range = std::max(0, test.items * row - height);
        const int page = range / 4;
        EXPECT_EQ(list->scrollRange(), range);
        EXPECT_EQ(list->verticalScrollBar()->maximum(), range);
        EXPECT_EQ(list->verticalScrollBar()->isVisible(), test.bar);
        if (test.bar) {
            EXPECT_EQ(list->verticalScrollBar()->pageStep(), page);
            EXPECT_EQ(list->verticalScrollBar()->singleStep(), test.line);
            list->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
            EXPECT_EQ(list->scrollOffset(), page);
            list->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
            // One page down and one line back: with the numbers above, 42 - 6 = 36.
            EXPECT_EQ(list->scrollOffset(), page - test.line);
            // A value far past the end is held at the maximum by the scroll bar, so the offset
            // cannot leave the range.
            list->verticalScrollBar()->setValue(100000);
            EXPECT_EQ(list->scrollOffset(), range);
        }
    }
}

TEST_F(ItemListTest, HitTestsFindRowsAndLeaveTheBandBelowEachRowToNone) {
    // Points and scroll offsets in rows of the scale, bands below the rows (Scale(3)) and pixels.
    struct Case {
        int scale, yRows, yBands, y, offsetRows, offset, row;
    };
    // With rows of 27 pixels at scale 1 the band below each row is 3 high: y 24 still hits row 0,
    // 25 and 26 hit nothing (-1), and 27 hits row 1. Scrolled by 27 + 13 = 40, y 10 is content
    // position 50, which is in row 1.
    const Case cases[] = {
        {1, 0, 0, 0, 0, 0, 0},  {1, 1, -1, 0, 0, 0, 0}, {1, 1, -1, 1, 0, 0, -1}, {1, 1, 0, -1, 0, 0, -1},
        {1, 1, 0, 0, 0, 0, 1},  {1, 2, 0, 16, 0, 0, 2}, {1, 0, 0, 0, 1, 0, 1},   {1, 0, 0, 10, 1, 13, 1},
        {1, 2, 0, 3, 1, 0, 3},  {2, 0, 0, 0, 0, 0, 0},  {2, 1, -1, 0, 0, 0, 0},  {2, 1, -1, 1, 0, 0, -1},
        {2, 1, 0, 0, 0, 0, 1},  {2, 1, 0, 46, 0, 0, 1}, {2, 1, 0, 6, 1, 0, 2},
    };
    setItems(6);
    for (const Case& test : cases) {
        const int row = rowAt(test.scale);
        const int y = test.yRows * row + test.yBands * 3 * test.scale + test.y;
        const int offset = test.offsetRows * row + test.offset;
        SCOPED_TRACE(testing::Message() << "scale " << test.scale << " y " << y << " offset " << offset);
        // Two rows and a bit leave enough of the six rows out of view for the largest offset in
        // the table. In a taller view the scroll bar would cut the offset and the expected rows
        // would be wrong.
        const auto list = makeList(test.scale, 200, 2 * row + 20 * test.scale);
        list->verticalScrollBar()->setValue(offset);
        EXPECT_EQ(list->hitTest(QPoint(10, y)), test.row);
    }
}

// Long titles of two lines, Cyrillic and English, with a date: each line within its row, the second
// under the first, and the date clear of the second line, at both scales.
TEST_F(ItemListTest, TwoLineTitlesFitTheirRowAndLeaveTheDateClear) {
    catalogue.items.clear();
    const std::u16string titles[] = {
        u"Правительство утве"
        u"рдило новые правила "
        u"для перевозчиков в "
        u"регионах страны",
        u"A long English headline that surely wraps to a second line on the small screen of a handheld"};
    for (const std::u16string& title : titles) {
        FeedItem item;
        item.title = title;
        item.date = u"Wed, 16 Dec 2026 10:15:00 GMT";
        catalogue.items.push_back(item);
    }
    for (const int scale : {1, 2}) {
        const auto list = makeList(scale, 240 * scale, 200 * scale);
        for (int index = 0; index < 2; ++index) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << " row " << index);
            const ui::RowGeometry geometry = list->rowGeometry(index);
            // A date and a second line must both exist, or the checks on their positions would
            // prove nothing.
            ASSERT_FALSE(list->rowDate(index).isEmpty());
            ASSERT_FALSE(geometry.secondLine.isEmpty());
            EXPECT_TRUE(geometry.row.contains(geometry.firstLine));
            EXPECT_TRUE(geometry.row.contains(geometry.secondLine));
            EXPECT_TRUE(geometry.row.contains(geometry.date));
            // bottom() and right() of a QRect name the last pixel inside it, so these strict
            // comparisons mean that the rectangles do not overlap.
            EXPECT_GT(geometry.secondLine.top(), geometry.firstLine.bottom());
            EXPECT_LT(geometry.secondLine.right(), geometry.date.left());
        }
    }
}

TEST_F(ItemListTest, TitlesBreakAfterTheLastWholeWordAndTheRestIsCutWithAnEllipsis) {
    const QFont font = QApplication::font();
    const QFontMetrics metrics(font);
    const QString shortTitle = QStringLiteral("Short title");
    EXPECT_EQ(ui::FitTitleLines(metrics, shortTitle, 1000, 1000).first, shortTitle);
    EXPECT_TRUE(ui::FitTitleLines(metrics, shortTitle, 1000, 1000).second.isEmpty());

    const QString longTitle =
        QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu");
    // The width is exactly that of three words and the space after them, so "delta" has to go to
    // the next line. The space at the break belongs to neither line.
    const int width = metrics.horizontalAdvance(QStringLiteral("alpha beta gamma "));
    const auto lines = ui::FitTitleLines(metrics, longTitle, width, width / 2);
    EXPECT_EQ(lines.first, QStringLiteral("alpha beta gamma"));
    EXPECT_TRUE(lines.second.startsWith(QStringLiteral("de")));
    EXPECT_TRUE(lines.second.endsWith(QStringLiteral("...")));
    // The dots count towards the width; the text is cut early enough to leave room for them.
    EXPECT_LE(metrics.horizontalAdvance(lines.second), width / 2);

    // A first word wider than the row is shown cut rather than not at all.
    const QString wide = QStringLiteral("Supercalifragilisticexpialidocious and more");
    // The first line has room for "Supercali" without dots, so a few letters must give way to
    // them. How many depends on the font, hence the loose check for "Super".
    const auto cut =
        ui::FitTitleLines(metrics, wide, metrics.horizontalAdvance(QStringLiteral("Supercali")), 1000);
    EXPECT_TRUE(cut.first.endsWith(QStringLiteral("...")));
    EXPECT_TRUE(cut.first.startsWith(QStringLiteral("Super")));
    // What was cut off the first word is not carried over; the second line starts at the next
    // word.
    EXPECT_EQ(cut.second, QStringLiteral("and more"));
}

TEST_F(ItemListTest, KeysMoveTheSelectionScrollItIntoViewAndAskForOtherChannelsAndTheReader) {
    setItems(5);
    // The view is 60 pixels high, so with rows of 27 only two fit whole and the third key step has
    // to scroll.
    const auto list = makeList(1, 200, 60);
    QSignalSpy selections(list.get(), &ItemList::selectionChanged);
    QSignalSpy commands(list.get(), &ItemList::command);

    QTest::keyClick(list.get(), Qt::Key_Up); // at the first row: only a beep
    EXPECT_EQ(selections.count(), 0);
    EXPECT_EQ(list->selection(), 0);
    QTest::keyClick(list.get(), Qt::Key_Down);
    QTest::keyClick(list.get(), Qt::Key_Down);
    ASSERT_EQ(selections.count(), 2);
    EXPECT_EQ(selections.at(1).at(0).toInt(), 2);
    const int row = list->rowHeight();
    // For row 2 that is 81 - 60 = 21, just enough scrolling to show it whole.
    EXPECT_EQ(list->scrollOffset(), 3 * row - 60); // the row's bottom at the view's bottom
    QTest::keyClick(list.get(), Qt::Key_Down);
    QTest::keyClick(list.get(), Qt::Key_Down);
    QTest::keyClick(list.get(), Qt::Key_Down); // at the last row: nothing
    EXPECT_EQ(list->selection(), 4);
    // Five Down keys were pressed, but the last one at the end of the list moved nothing and sent
    // no signal.
    EXPECT_EQ(selections.count(), 4);
    QTest::keyClick(list.get(), Qt::Key_Up);
    QTest::keyClick(list.get(), Qt::Key_Up);
    QTest::keyClick(list.get(), Qt::Key_Up);
    // From row 4 the view stood at 135 - 60 = 75. Row 3 was already whole, row 2 pulled the offset
    // back to 54, and row 1 to 27.
    EXPECT_EQ(list->scrollOffset(), row); // the row's top at the view's top

    QTest::keyClick(list.get(), Qt::Key_Left);
    QTest::keyClick(list.get(), Qt::Key_Right);
    QTest::keyClick(list.get(), Qt::Key_Return);
    // Left, Right and Return come out as command numbers in the order they were pressed; the list
    // leaves carrying them out to whoever is connected.
    ASSERT_EQ(commands.count(), 3);
    EXPECT_EQ(commands.at(0).at(0).toInt(), 102);
    EXPECT_EQ(commands.at(1).at(0).toInt(), 103);
    EXPECT_EQ(commands.at(2).at(0).toInt(), 106);
}

// The press changes the selection and the release sends tapped() with the row and whether it was
// selected before the press. That flag lets a first tap only select and a second one open.
TEST_F(ItemListTest, TapsSelectAtOnceAndTellOnReleaseWhetherTheRowWasSelected) {
    setItems(3);
    const auto list = makeList(1, 200, 200);
    QSignalSpy selections(list.get(), &ItemList::selectionChanged);
    QSignalSpy taps(list.get(), &ItemList::tapped);
    // Mouse events go to the viewport, the child widget that receives them in a scroll area. Its
    // coordinates start at the top of the visible rows.
    QWidget* area = list->viewport();
    const int row = list->rowHeight();

    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(20, row + 5));
    ASSERT_EQ(selections.count(), 1);
    EXPECT_EQ(selections.at(0).at(0).toInt(), 1);
    EXPECT_EQ(taps.count(), 0);
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(20, row + 5));
    ASSERT_EQ(taps.count(), 1);
    EXPECT_EQ(taps.at(0).at(0).toInt(), 1);
    EXPECT_FALSE(taps.at(0).at(1).toBool());

    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(20, row + 5));
    ASSERT_EQ(taps.count(), 2);
    EXPECT_TRUE(taps.at(1).at(1).toBool()); // the selected row again: the reader
    // Pressing the row that is already selected sends no second selectionChanged().
    EXPECT_EQ(selections.count(), 1);

    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(20, 3 * row + 10)); // below the last row
    ASSERT_EQ(selections.count(), 2);
    // A tap on the empty space clears the selection, reported as row -1.
    EXPECT_EQ(selections.at(1).at(0).toInt(), -1);
    EXPECT_EQ(list->selection(), -1);
}

TEST_F(ItemListTest, ATappedRowThatShowsOnlyInPartComesWhollyIntoView) {
    setItems(6);
    const int row = rowAt(1);
    const auto list = makeList(1, 200, 2 * row + 10);
    QWidget* area = list->viewport();
    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(20, 2 * row + 5)); // row 2, its top 10 pixels
    EXPECT_EQ(list->selection(), 2);
    // With rows of 27 pixels the view is 64 high and row 2 ends at 81, so the list scrolls by 17.
    // That leaves 10 pixels of row 0 at the top for the next tap.
    EXPECT_EQ(list->scrollOffset(), 3 * row - area->height());
    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(20, 2)); // row 0, cut at the top
    EXPECT_EQ(list->selection(), 0);
    // Row 0 is cut off at its top edge, so this time the list scrolls back until that edge shows.
    EXPECT_EQ(list->scrollOffset(), 0);
}

TEST_F(ItemListTest, ScreenReadersSeeEachRowWithItsTitleAndReadState) {
    setItems(3);
    const auto list = makeList(1, 200, 200);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(list.get());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::List);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Items"));
    ASSERT_EQ(accessible->childCount(), 3);
    // Children are numbered like the rows: child 0 is "Item A", which setItems() marks read, and
    // child 1 is unread.
    QAccessibleInterface* first = accessible->child(0);
    QAccessibleInterface* second = accessible->child(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->role(), QAccessible::ListItem);
    EXPECT_EQ(first->text(QAccessible::Name), QStringLiteral("Item A"));
    EXPECT_EQ(first->text(QAccessible::Description), QStringLiteral("read"));
    EXPECT_EQ(second->text(QAccessible::Description), QStringLiteral("unread"));
    // The list starts with row 0 selected, without any key or tap.
    EXPECT_TRUE(first->state().selected);
    EXPECT_FALSE(second->state().selected);
    // Looking up a child must give back the index it was fetched with, as screen readers use it to
    // tell the position in the list.
    EXPECT_EQ(accessible->indexOfChild(second), 1);
}

} // namespace
