#include "ui/common/TapAndHold.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

using fv::ui::TapAndHold;

// The window stands still between a press and its release (a long page being laid out, say): the hold's
// timer is overdue when it gets its turn, with the release of a plain click waiting behind it.
void ClickDuringAFreeze(QWidget& widget) {
    QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(10, 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(650));
    QTimer::singleShot(0, &widget, [&widget] { QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(10, 10)); });
    QTest::qWait(150);
}

TEST(TapAndHoldTest, AClickStaysAClickWhileTheWindowIsBusyAndAStillPressIsAHold) {
    QWidget widget;
    widget.resize(100, 100);
    widget.show();
    TapAndHold hold(widget);
    QSignalSpy triggered(&hold, &TapAndHold::triggered);

    ClickDuringAFreeze(widget);
    EXPECT_EQ(triggered.count(), 0);
    EXPECT_FALSE(hold.held());

    QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(20, 30));
    QTest::qWait(700);
    ASSERT_EQ(triggered.count(), 1);
    EXPECT_EQ(triggered.takeFirst().at(0).toPoint(), QPoint(20, 30));
    EXPECT_TRUE(hold.held());
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(20, 30));
    EXPECT_EQ(triggered.count(), 0);
}

} // namespace
