// Notifications on a desktop of their own: a private session bus with the notification service dunst,
// which tells what it received and takes the clicks.

#include "NotificationDesk.h"
#include "desktop/DesktopNotifier.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using fv::desktop::DesktopNotifier;

constexpr int kWaitMs = 10000;

class DesktopNotifierTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(desk.ready()) << "no Xvfb, dbus-daemon or dunst"; }

    // Waits, handling the notifier's events, until dunst has received count notifications.
    bool received(std::size_t count) {
        return QTest::qWaitFor([&] { return desk.received().size() >= count; }, kWaitMs);
    }

    NotificationDesk desk;
};

TEST_F(DesktopNotifierTest, OneNotificationWithItsTextsWhoseDefaultActionIsTheNotifiers) {
    DesktopNotifier notifier;
    QSignalSpy activated(&notifier, &DesktopNotifier::activated);
    QSignalSpy finished(&notifier, &DesktopNotifier::finished);

    // Plain text: the service reads markup, so the texts' own signs are escaped.
    notifier.show(QStringLiteral("3 new items in 2 channels"), QStringLiteral("Tom & Jerry <b>news</b> (2), B (1)"));
    EXPECT_TRUE(notifier.pending());
    ASSERT_TRUE(received(1));
    NotificationDesk::Notification first = desk.received()[0];
    EXPECT_EQ(first["SUMMARY"], "3 new items in 2 channels");
    EXPECT_EQ(first["BODY"], "Tom &amp; Jerry &lt;b&gt;news&lt;/b&gt; (2), B (1)");
    EXPECT_EQ(first["APP_NAME"], "feedVolta");
    EXPECT_EQ(first["DESKTOP_ENTRY"], "feedVolta");

    // A second one takes the place of the first.
    notifier.show(QStringLiteral("5 new items in 3 channels"), QStringLiteral("A (2), B (2), C (1)"));
    ASSERT_TRUE(received(2));
    EXPECT_EQ(desk.received()[1]["SUMMARY"], "5 new items in 3 channels");
    EXPECT_EQ(desk.received()[1]["ID"], first["ID"]);
    EXPECT_EQ(desk.displayed(), 1);
    EXPECT_EQ(finished.count(), 0);

    // A click chooses its default action; the notification goes.
    ASSERT_EQ(desk.control({"action", "0"}), 0);
    ASSERT_TRUE(finished.wait(kWaitMs));
    EXPECT_EQ(activated.count(), 1);
    EXPECT_FALSE(notifier.pending());
    EXPECT_EQ(desk.displayed(), 0);
}

TEST_F(DesktopNotifierTest, DismissedOrTakenBackItEndsWithoutAnAction) {
    DesktopNotifier notifier;
    QSignalSpy activated(&notifier, &DesktopNotifier::activated);
    QSignalSpy finished(&notifier, &DesktopNotifier::finished);

    notifier.show(QStringLiteral("1 new item in 1 channel"), QStringLiteral("A (1)"));
    ASSERT_TRUE(received(1));
    ASSERT_EQ(desk.control({"close"}), 0);
    ASSERT_TRUE(finished.wait(kWaitMs));
    EXPECT_FALSE(notifier.pending());

    notifier.show(QStringLiteral("2 new items in 1 channel"), QStringLiteral("A (2)"));
    ASSERT_TRUE(received(2));
    EXPECT_TRUE(QTest::qWaitFor([&] { return desk.displayed() == 1; }, kWaitMs));
    notifier.close();
    ASSERT_TRUE(finished.wait(kWaitMs));
    EXPECT_EQ(finished.count(), 2);
    EXPECT_EQ(desk.displayed(), 0);
    EXPECT_EQ(activated.count(), 0);
}

// Without a bus, or without a notification service on it, nothing is shown and nothing waits.
TEST(DesktopNotifierWithoutService, NothingIsShownAndTheNotifierIsDoneAtOnce) {
    TempDir scratch;
    ProgramProcess lonelyBus("/usr/bin/dbus-daemon", {"--session", "--nofork", "--print-address=1"}, scratch.path(),
                             "bus");
    ASSERT_TRUE(QTest::qWaitFor([&] { return lonelyBus.output().find('\n') != std::string::npos; }, kWaitMs));
    const std::string lonelyAddress = lonelyBus.output().substr(0, lonelyBus.output().find('\n'));
    const ScopedVariable noSessionBus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    const ScopedVariable noRuntimeFolder("XDG_RUNTIME_DIR", nullptr);

    const struct {
        const char* what;
        QString address;
    } cases[] = {
        {"no session bus at all", QString()},
        {"a bus address whose socket is missing", QStringLiteral("unix:path=") + QString::fromStdString((scratch / "gone").string())},
        {"a bus without a notification service", QString::fromStdString(lonelyAddress)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DesktopNotifier notifier(c.address);
        QSignalSpy finished(&notifier, &DesktopNotifier::finished);
        notifier.show(QStringLiteral("1 new item in 1 channel"), QStringLiteral("A (1)"));
        EXPECT_TRUE(finished.count() == 1 || finished.wait(kWaitMs));
        EXPECT_EQ(finished.count(), 1);
        EXPECT_FALSE(notifier.pending());
    }
}

} // namespace
