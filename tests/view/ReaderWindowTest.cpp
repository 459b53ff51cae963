/*
 * Drives a reader window through its actions, keys and menu, and reads the outcome from its
 * signals, its page view and the settings. The settings object belongs to the test and is shared
 * with the window, so a choice made there shows in the test's own variable. Moves leave the window
 * as command signals carrying a number, whether an action or a key started them.
 */
#include "view/ReaderWindow.h"

#include "store/AppSettings.h"
#include "view/HtmlView.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace fv;

TEST(ReaderWindowTest, ButtonsShowWhichMovesAreAvailableAndStayEnabled) {
    AppSettings settings;
    settings.textSize = 2;
    ReaderWindow reader(nullptr, settings, 1);
    // The first of three items: no previous item, a next one, other channels both ways.
    reader.setNavigationFlags(ReaderWindow::kNextItem | ReaderWindow::kNextChannel |
                              ReaderWindow::kPreviousChannel);
    // The previous item's flag is the one left out above, so 104 is the move that must be
    // unavailable.
    EXPECT_FALSE(reader.moveAvailable(104));
    EXPECT_TRUE(reader.moveAvailable(105));
    EXPECT_TRUE(reader.moveAvailable(102));
    EXPECT_TRUE(reader.moveAvailable(103));
    // Availability is kept apart from the enabled state: a disabled QAction ignores trigger(), and
    // command 104 below would not be emitted.
    for (int command = 102; command <= 105; ++command)
        EXPECT_TRUE(reader.moveAction(command)->isEnabled()) << command;
    EXPECT_TRUE(reader.moveAction(104)->toolTip().contains(QStringLiteral("not available")));

    QSignalSpy commands(&reader, &ReaderWindow::command);
    reader.moveAction(104)->trigger();
    reader.moveAction(103)->trigger();
    ASSERT_EQ(commands.count(), 2);
    EXPECT_EQ(commands.at(0).at(0).toInt(), 104);
    EXPECT_EQ(commands.at(1).at(0).toInt(), 103);
}

TEST(ReaderWindowTest, ChoosingATextSizeStoresItAndSizesThePage) {
    AppSettings settings;
    settings.textSize = 2;
    ReaderWindow reader(nullptr, settings, 1);
    const auto& sizes = reader.textSizeActions();
    // The list runs from larger to smaller: index 2 is size 2 and index 1 is size 3.
    EXPECT_TRUE(sizes[2]->isChecked()); // "Medium"
    EXPECT_EQ(sizes[1]->text(), QStringLiteral("Larger"));
    sizes[1]->trigger();
    EXPECT_EQ(settings.textSize, 3);
    EXPECT_TRUE(sizes[1]->isChecked());
    EXPECT_FALSE(sizes[2]->isChecked());
    EXPECT_EQ(reader.view().textSize(), 3);
}

TEST(ReaderWindowTest, EnterClosesTheReaderArrowsGoToTheOwnerAndF1AsksForHelp) {
    AppSettings settings;
    ReaderWindow reader(nullptr, settings, 1);
    reader.showPage(u"<B>Title</B>", {});
    reader.show();
    reader.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&reader));
    QSignalSpy commands(&reader, &ReaderWindow::command);
    QSignalSpy finished(&reader, &QDialog::finished);
    QSignalSpy help(&reader, &ReaderWindow::helpRequested);
    // Keys go to the page view, which has to let them reach the window's handling instead of using
    // them for scrolling.
    QTest::keyClick(&reader.view(), Qt::Key_Right);
    ASSERT_EQ(commands.count(), 1);
    EXPECT_EQ(commands.at(0).at(0).toInt(), 103);
    EXPECT_EQ(finished.count(), 0);
    QTest::keyClick(&reader.view(), Qt::Key_F1);
    EXPECT_EQ(help.count(), 1);
    EXPECT_EQ(finished.count(), 0);
    QTest::keyClick(&reader.view(), Qt::Key_Return);
    EXPECT_EQ(finished.count(), 1);
    // The dialog object outlives its closing, so the page can still be read.
    EXPECT_EQ(reader.view().toPlainText(), QStringLiteral("Title"));
}

TEST(ReaderWindowTest, ThePageFollowsTheProgramsTextScaleAndTheMenuOpensUpwardInside) {
    // The program's font is the main window's (Tahoma of 26 pixels on the dense screen).
    const QFont programFont = QApplication::font();
    QFont shared = programFont;
    shared.setPixelSize(26);
    QApplication::setFont(shared);
    QWidget owner;
    owner.resize(480, 640);
    owner.move(0, 0);
    owner.show();
    // The preview: a viewer inside the main window at the same text size.
    HtmlView preview(&owner);
    AppSettings settings;
    for (const int size : {2, 4}) {
        SCOPED_TRACE(size);
        settings.textSize = static_cast<std::uint8_t>(size);
        preview.setTextSize(size);
        ReaderWindow reader(&owner, settings, 2);
        reader.show();
        QApplication::processEvents();
        EXPECT_EQ(reader.view().font().pixelSize(), preview.font().pixelSize());
        // Size 2 shows the program font unchanged at 26 pixels; size 4 is one and a half times
        // that, 39.
        EXPECT_EQ(reader.view().font().pixelSize(), size == 2 ? 26 : 39);

        auto* bar = reader.findChild<QMenuBar*>();
        ASSERT_NE(bar, nullptr);
        QMenu* view = bar->actions().first()->menu();
        ASSERT_NE(view, nullptr);
        bar->setActiveAction(view->menuAction());
        QApplication::processEvents();
        ASSERT_TRUE(view->isVisible());
        // QRect::bottom() is the last row inside, so a menu ending at row 599 touches a bar
        // starting at 600.
        EXPECT_EQ(view->geometry().bottom() + 1, bar->mapToGlobal(QPoint(0, 0)).y());
        EXPECT_TRUE(reader.geometry().contains(view->geometry()));
        // The menu keeps the program's 26 pixels even while the page uses 39.
        EXPECT_EQ(view->font().pixelSize(), 26);
        view->close();
    }
    // The font is application-wide and would otherwise carry over into later tests.
    QApplication::setFont(programFont);
}

} // namespace
