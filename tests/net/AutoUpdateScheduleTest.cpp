// The automatic refresh schedule: the three notifications, notif.conf, and the time arithmetic.

#include "DeviceRoot.h"
#include "DeviceRootFixture.h"
#include "MakeTime.h"
#include "TempDir.h"
#include "bytes/LittleEndian.h"
#include "net/AutoUpdateSchedule.h"
#include "notify/UserNotifications.h"
#include "registry/Registry.h"
#include "text/CodePages.h"

#include <gtest/gtest.h>

namespace {

// Runs the schedule against a device root of its own and looks at both records of it: the
// notifications registered with the system and the handles saved in notif.conf. The two must
// agree, because the saved handles are what the next change uses to clear the old set.
class AutoUpdateScheduleTest : public DeviceRootFixture {
  protected:
    std::filesystem::path handlesFile() const {
        return root() / "Program Files" / "Lumvaleworks" / "feedVolta" / "notif.conf";
    }
    // Reads the file as consecutive 32-bit little-endian handles, in file order.
    std::vector<std::uint32_t> handlesOnFile() const {
        const std::string bytes = ReadFileBytes(handlesFile());
        std::vector<std::uint32_t> handles;
        // Takes whole groups of four bytes only: 12 bytes give three handles, and a rest of one to
        // three bytes is ignored.
        for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4)
            handles.push_back(fv::DecodeLittleEndian32(reinterpret_cast<const unsigned char*>(bytes.data() + at)));
        return handles;
    }
    static std::vector<fv::StoredNotification> Stored() { return fv::ListUserNotifications().value(); }
};

// Checks the carry in both directions: into a new year, into 29 February of the leap year 2024,
// and back from 1 March 2026 00:10 to 28 February 23:50.
TEST(AutoUpdateTimesTest, MinutesCarryTheDateAndZeroTimesAreLongPast) {
    EXPECT_EQ(fv::addMinutes(MakeTime(2026, 12, 31, 23, 30), 60), [] {
        fv::SystemTime expected = MakeTime(2027, 1, 1, 0, 30);
        // 1 January 2027 is a Friday, counted from Sunday as 0, so the sum has to carry the
        // weekday as well as the date.
        expected.dayOfWeek = 5;
        return expected;
    }());
    EXPECT_EQ(fv::addMinutes(MakeTime(2024, 2, 28, 12, 0), 1440).day, 29);
    EXPECT_EQ(fv::addMinutes(MakeTime(2026, 3, 1, 0, 10), -20).day, 28);

    struct Case {
        fv::SystemTime a, b;
        int expected;
    };
    // The result is exactly -1, 0 or 1. Times that differ only in their last field are still told
    // apart, and an all-zero time sorts before any real one and equals itself.
    const Case cases[] = {
        {MakeTime(2026, 1, 1, 10), MakeTime(2026, 1, 1, 11), -1},
        {MakeTime(2026, 1, 1, 11), MakeTime(2026, 1, 1, 10), 1},
        {MakeTime(2026, 1, 1, 10, 0, 0, 5), MakeTime(2026, 1, 1, 10, 0, 0, 5), 0},
        {MakeTime(2026, 1, 1, 10, 0, 0, 5), MakeTime(2026, 1, 1, 10, 0, 0, 6), -1},
        {fv::SystemTime{}, MakeTime(1990, 1, 1), -1},
        {MakeTime(1990, 1, 1), fv::SystemTime{}, 1},
        {fv::SystemTime{}, fv::SystemTime{}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fv::compareTimes(c.a, c.b), c.expected);
}

TEST_F(AutoUpdateScheduleTest, RegistersThreeNotificationsAndReplacesThemOnEveryChange) {
    fv::SystemTime next{};
    // Read before the call, so that the next time can be bracketed: not earlier than this plus 60
    // minutes, and not later than the clock after the call plus 60. An exact comparison would
    // depend on how long the call takes.
    const fv::SystemTime before = fv::GetLocalTime();
    fv::scheduleAutoUpdate(60, next, false);
    EXPECT_GE(fv::compareTimes(next, fv::addMinutes(before, 60)), 0);
    EXPECT_LE(fv::compareTimes(next, fv::addMinutes(fv::GetLocalTime(), 60)), 0);

    auto stored = Stored();
    ASSERT_EQ(stored.size(), 3u);
    // The handles stand in the file in the order in which the notifications are listed: the
    // network event, the serial device event, then the timer.
    EXPECT_EQ(handlesOnFile(), (std::vector<std::uint32_t>{stored[0].handle, stored[1].handle, stored[2].handle}));
    EXPECT_EQ(stored[0].trigger.type, fv::NotificationType::Event);
    EXPECT_EQ(stored[0].trigger.event, fv::kEventNetworkConnected);
    EXPECT_EQ(stored[0].trigger.arguments, u"ActiveSync Connect");
    EXPECT_EQ(stored[1].trigger.event, fv::kEventSerialDeviceDetected);
    EXPECT_EQ(stored[1].trigger.arguments, u"Connect");
    EXPECT_EQ(stored[2].trigger.type, fv::NotificationType::Time);
    EXPECT_EQ(stored[2].trigger.arguments, u"Refresh Timer");
    // The timer starts at the very time handed back to the caller, so the time shown and the time
    // registered cannot differ.
    EXPECT_EQ(stored[2].trigger.start, next);
    for (const auto& notification : stored)
        EXPECT_EQ(notification.trigger.application, u"\\Windows\\feedVoltaAutoUpd.exe");

    // Again: the old set is gone, one set of three stays.
    fv::scheduleAutoUpdate(30, next, false);
    const auto replaced = Stored();
    ASSERT_EQ(replaced.size(), 3u);
    // The lowest new handle is above the highest old one, which proves that the set was registered
    // again and not left as it was.
    EXPECT_GT(replaced[0].handle, stored[2].handle);

    // Compute-only (the Today item keeps the schedule): the time moves, nothing is registered.
    const fv::SystemTime computed = next;
    // With the last argument true the existing set is cleared and its file removed as well; only
    // the time is still worked out, now 120 minutes ahead instead of 30.
    fv::scheduleAutoUpdate(120, next, true);
    EXPECT_GT(fv::compareTimes(next, computed), 0);
    EXPECT_TRUE(Stored().empty());
    EXPECT_FALSE(std::filesystem::exists(handlesFile()));
}

// An interval of 0 switches the schedule off: the notifications and the file go, while the
// caller's next time keeps its old value.
TEST_F(AutoUpdateScheduleTest, IntervalZeroClearsAndKeepsTheNextTime) {
    fv::SystemTime next{};
    fv::scheduleAutoUpdate(60, next, false);
    const fv::SystemTime kept = next;
    fv::scheduleAutoUpdate(0, next, false);
    EXPECT_EQ(next, kept);
    EXPECT_TRUE(Stored().empty());
    EXPECT_FALSE(std::filesystem::exists(handlesFile()));
    fv::clearAutoUpdate(); // nothing to clear: nothing happens
}

TEST_F(AutoUpdateScheduleTest, ADamagedHandleFileIsReportedAndLeavesNoNotificationOfTheScheduleBehind) {
    // A notification of another program, registered first so that it stays at index 0 of the list.
    // Clearing the schedule must not remove it, whatever the file says.
    fv::NotificationTrigger other;
    other.type = fv::NotificationType::Event;
    other.event = fv::kEventNetworkConnected;
    other.application = u"\\Windows\\mail.exe";
    other.arguments = u"Connect";
    const std::uint32_t otherHandle = fv::SetUserNotification(other);
    ASSERT_NE(otherHandle, 0u);
    std::string foreign;
    fv::AppendLittleEndian32(foreign, otherHandle);
    // Each case turns a whole 12-byte file into a damaged one: cut to one and a half handles,
    // lengthened by four bytes, or of the right length but with its first handle replaced by the
    // other program's. The function pointers accept only lambdas without captures, so the foreign
    // handle is passed as an argument.
    const struct {
        std::string (*damage)(const std::string& file, const std::string& foreign);
        std::string reason;
    } cases[] = {
        {[](const std::string& file, const std::string&) { return file.substr(0, 6); },
         "it is 6 bytes long, not 12"},
        {[](const std::string& file, const std::string&) { return file + "1234"; }, "it is 16 bytes long, not 12"},
        {[](const std::string& file, const std::string& handle) { return handle + file.substr(4); },
         "it names notification " + std::to_string(otherHandle) + " of another program"},
    };
    fv::SystemTime next{};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // Starts each case from a whole file and a complete set; the damage is done only
        // afterwards.
        fv::scheduleAutoUpdate(60, next, false);
        WriteFileBytes(handlesFile(), c.damage(ReadFileBytes(handlesFile()), foreign));
        const std::size_t shown = messages().size();
        // The saved handles can no longer be relied on here, yet the old three notifications must
        // go before the new three are registered.
        fv::scheduleAutoUpdate(60, next, false);

        // One set of three, and the other program's notification.
        const auto after = Stored();
        // Four are the other program's one and a single set of three. Leftovers of the damaged set
        // would make it more.
        ASSERT_EQ(after.size(), 4u);
        EXPECT_EQ(after[0].handle, otherHandle);
        EXPECT_EQ(handlesOnFile(), (std::vector<std::uint32_t>{after[1].handle, after[2].handle, after[3].handle}));
        ASSERT_EQ(messages().size(), shown + 1);
        EXPECT_NE(fv::utf8Encode(messages().back().text).find("notif.conf was damaged (" + c.reason + ")"),
                  std::string::npos);
    }
    // A whole file clears its own notifications and says nothing.
    fv::scheduleAutoUpdate(0, next, false);
    EXPECT_EQ(Stored().size(), 1u);
    // One message for each damaged file in the whole test, so the schedule changes that found a
    // whole file stayed silent.
    EXPECT_EQ(messages().size(), std::size(cases));
}

TEST_F(AutoUpdateScheduleTest, ScheduleGoesBackToTheServiceOnlyWhenItsConnectionIsThere) {
    fv::AppSettings settings;
    settings.autoUpdate = 1;
    // Expected unchanged as the start of the timer below: the stored time is registered, not one
    // worked out anew from the interval.
    settings.nextUpdate = MakeTime(2030, 6, 1, 8, 15);
    fv::returnScheduleToService(settings);
    auto stored = Stored();
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[2].trigger.start, MakeTime(2030, 6, 1, 8, 15));

    // "ActiveSync only" out of the cradle: the old set is cleared and none registered.
    settings.activeSyncOnly = 1;
    // The registry value is how the test places the device in or out of the cradle. Setting it
    // back to 1 further down brings the three notifications back without any change to the
    // settings.
    ASSERT_TRUE(fv::SetDword(fv::RegistryRoot::LocalMachine, u"System\\State\\Hardware", u"Cradled", 0));
    fv::returnScheduleToService(settings);
    EXPECT_TRUE(Stored().empty());
    ASSERT_TRUE(fv::SetDword(fv::RegistryRoot::LocalMachine, u"System\\State\\Hardware", u"Cradled", 1));
    fv::returnScheduleToService(settings);
    EXPECT_EQ(Stored().size(), 3u);

    // With automatic refresh off the set is cleared even though the device is in the cradle.
    settings.autoUpdate = 0;
    fv::returnScheduleToService(settings);
    EXPECT_TRUE(Stored().empty());
}

} // namespace
