/*
 * Drives a refresh run against the real progress window and checks what the user sees. A test
 * opens the window at a screen profile, starts a run on the window's progress object, feeds it
 * counts or clicks, and ends it before finishing. Panel and run live separately: hiding the panel
 * leaves the run going, while ending the run removes the panel. Events are processed after a start
 * or an end, because the panel is looked up right afterwards.
 */
#include "WindowFixture.h"

#include "net/HttpFetcher.h"
#include "net/RefreshRun.h"
#include "ui/refresh/ProgressPanel.h"
#include "ui/refresh/ProgressWindow.h"

#include <QAbstractButton>
#include <QAccessible>
#include <optional>

namespace {

class ProgressWindowTest : public WindowFixture {
  protected:
    fv::ui::ProgressWindow& progress() { return window().progress(); }
    fv::ui::ProgressPanel* panel() { return progress().panel(); }
    // Searches the whole window rather than asking progress(), so a second panel left visible by
    // mistake would be counted as well.
    int panelsShown() {
        int shown = 0;
        for (const auto* child : window().findChildren<fv::ui::ProgressPanel*>())
            shown += child->isVisible() ? 1 : 0;
        return shown;
    }
    void startRun(bool hidden = false) {
        run_.emplace(fetcher_, &progress(), hidden);
        QApplication::processEvents();
    }
    void endRun() {
        run_.reset();
        QApplication::processEvents();
    }

    // Declared before run_, which is built on it: members are destroyed in reverse order, so the
    // run goes first.
    fv::HttpFetcher fetcher_;
    std::optional<fv::RefreshRun> run_;
};

TEST_F(ProgressWindowTest, CellsFollowTheCountsAndStayWithinTheBar) {
    open("qvga");
    startRun();
    ASSERT_NE(panel(), nullptr);
    EXPECT_EQ(panel()->filledCells(), 0); // no target yet: the run is waiting for a connection
    run_->setTargetCount(4);
    run_->countDone();
    run_->countDone();
    // Two of four is half the bar: 13 of its 26 cells.
    EXPECT_EQ(panel()->filledCells(), 13);
    // Three more make five done of a target of four; the bar stops at its 26 cells instead of
    // running past them.
    for (int k = 0; k < 3; ++k)
        run_->countDone();
    EXPECT_EQ(panel()->filledCells(), 26);
    EXPECT_EQ(panel()->sizeText(), QStringLiteral("0 Kb"));
    // The panel is the design's 224 x 118, centred on the window.
    EXPECT_EQ(panel()->geometry(), QRect(8, 95, 224, 118));
    endRun();
}

TEST_F(ProgressWindowTest, ScreenReadersHearTheChannelAndTheCounts) {
    open("qvga");
    startRun();
    ASSERT_NE(panel(), nullptr);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(panel());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Download channels..."));
    EXPECT_EQ(accessible->text(QAccessible::Description), QStringLiteral("0 of 0 channels"));
    run_->setTargetCount(3);
    run_->setStatus(u"Tea Times", {});
    run_->countDone();
    QApplication::processEvents();
    EXPECT_EQ(accessible->text(QAccessible::Description), QStringLiteral("Tea Times, 1 of 3 channels"));
    endRun();
}

TEST_F(ProgressWindowTest, OneWindowPerRunHiddenAndShownAgain) {
    open("vga");
    startRun();
    // Twice the 224 x 118 of the qvga panel.
    EXPECT_EQ(panel()->size(), QSize(448, 236));
    run_->show();
    run_->show();
    QApplication::processEvents();
    EXPECT_EQ(panelsShown(), 1);

    QTest::mouseClick(panel()->hideButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(panel(), nullptr);
    EXPECT_EQ(panelsShown(), 0);
    EXPECT_FALSE(run_->cancelRequested()); // the run goes on without its window

    // Reaches the run without run_, through the program's own notion of the current run, and
    // brings its panel back.
    EXPECT_TRUE(fv::showCurrentRun(false));
    QApplication::processEvents();
    EXPECT_EQ(panelsShown(), 1);
    endRun();
    EXPECT_EQ(panel(), nullptr);
    EXPECT_EQ(panelsShown(), 0);
}

TEST_F(ProgressWindowTest, StopCancelsOnceAndTheWindowStays) {
    open("qvga");
    startRun();
    QAbstractButton* stop = panel()->stopButton();
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_TRUE(run_->cancelRequested());
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_EQ(panelsShown(), 1);
    endRun();
}

TEST_F(ProgressWindowTest, HiddenRunOpensNoWindow) {
    open("qvga");
    startRun(true);
    EXPECT_EQ(panel(), nullptr);
    endRun();
}

TEST_F(ProgressWindowTest, LostConnectionStopsTheRunAndSaysSo) {
    // Set before the window opens, so the connection watch finds it from its first question on.
    setenv("FEEDVOLTA_CONNECTION_STATUS", "0x40", 1);
    open("qvga");
    startRun();
    ASSERT_NE(panel(), nullptr);
    // The watch asks every 4 seconds, off the window's thread.
    QTRY_VERIFY_WITH_TIMEOUT(panel() == nullptr, 10000);
    unsetenv("FEEDVOLTA_CONNECTION_STATUS");
    EXPECT_TRUE(run_->cancelRequested());
    // One message only, although the watch goes on asking while the run exists.
    ASSERT_EQ(shownMessages().size(), 1u);
    EXPECT_EQ(shownMessages().back(), u"Connection is not possible with current connection settings. ");
    endRun();
}

} // namespace
