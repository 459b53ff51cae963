#include "view/ReaderWindow.h"

#include "store/AppSettings.h"
#include "view/HtmlView.h"

#include <QAction>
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
    EXPECT_FALSE(reader.moveAvailable(104));
    EXPECT_TRUE(reader.moveAvailable(105));
    EXPECT_TRUE(reader.moveAvailable(102));
    EXPECT_TRUE(reader.moveAvailable(103));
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
    QTest::keyClick(&reader.view(), Qt::Key_Right);
    ASSERT_EQ(commands.count(), 1);
    EXPECT_EQ(commands.at(0).at(0).toInt(), 103);
    EXPECT_EQ(finished.count(), 0);
    QTest::keyClick(&reader.view(), Qt::Key_F1);
    EXPECT_EQ(help.count(), 1);
    EXPECT_EQ(finished.count(), 0);
    QTest::keyClick(&reader.view(), Qt::Key_Return);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(reader.view().toPlainText(), QStringLiteral("Title"));
}

} // namespace
