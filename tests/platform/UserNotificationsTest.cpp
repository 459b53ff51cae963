// The notification database: handles, what is stored, and that a time notification is taken once.

#include "DeviceRootFixture.h"
#include "MakeTime.h"
#include "notify/NotificationService.h"
#include "notify/UserNotifications.h"
#include "process/InstalledPrograms.h"
#include "text/CodePages.h"

#include <gtest/gtest.h>

namespace {

// Builds a trigger that fires at a given time. The application is named by its device path, not by
// a path of the host; HostProgram translates such names, as the tests further down show.
fv::NotificationTrigger TimeTrigger(const fv::SystemTime& start, std::u16string arguments = u"Refresh Timer") {
    fv::NotificationTrigger trigger;
    trigger.type = fv::NotificationType::Time;
    trigger.application = u"\\Windows\\feedVoltaAutoUpd.exe";
    trigger.arguments = std::move(arguments);
    trigger.start = start;
    return trigger;
}

// The counterpart for events: the event number decides when it fires, so start keeps its initial
// value.
fv::NotificationTrigger EventTrigger(std::uint32_t event, std::u16string arguments) {
    fv::NotificationTrigger trigger;
    trigger.type = fv::NotificationType::Event;
    trigger.event = event;
    trigger.application = u"\\Windows\\feedVoltaAutoUpd.exe";
    trigger.arguments = std::move(arguments);
    return trigger;
}

// The tests count on an empty database at their start, since they compare the exact number of
// stored notifications.
class UserNotificationsTest : public DeviceRootFixture {};

TEST_F(UserNotificationsTest, StoresWhatWasSetAndHandlesAreNeverGivenTwice) {
    const std::uint32_t network = fv::SetUserNotification(EventTrigger(fv::kEventNetworkConnected, u"ActiveSync Connect"));
    const std::uint32_t time = fv::SetUserNotification(TimeTrigger(MakeTime(2026, 12, 31, 23, 30, 5, 7)));
    // 0 is never a valid handle here; clearing it below fails as well.
    ASSERT_NE(network, 0u);
    ASSERT_NE(time, 0u);
    EXPECT_NE(network, time);

    auto stored = fv::ListUserNotifications();
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 2u);
    // The list is read by index, so it must keep the order in which the notifications were set.
    EXPECT_EQ((*stored)[0].handle, network);
    EXPECT_EQ((*stored)[0].trigger.type, fv::NotificationType::Event);
    EXPECT_EQ((*stored)[0].trigger.event, fv::kEventNetworkConnected);
    EXPECT_EQ((*stored)[0].trigger.arguments, u"ActiveSync Connect");
    EXPECT_EQ((*stored)[1].trigger.start, MakeTime(2026, 12, 31, 23, 30, 5, 7));
    EXPECT_EQ((*stored)[1].trigger.application, u"\\Windows\\feedVoltaAutoUpd.exe");

    EXPECT_TRUE(fv::ClearUserNotification(time));
    // The first call removed the entry, so the same handle now fails like one that never existed.
    EXPECT_FALSE(fv::ClearUserNotification(time));
    EXPECT_FALSE(fv::ClearUserNotification(0));
    EXPECT_FALSE(fv::ClearUserNotification(0xFFFFFFFFu));
    // A stale handle kept somewhere never names a later notification.
    const std::uint32_t later = fv::SetUserNotification(TimeTrigger(MakeTime(2027, 1, 1)));
    // The cleared handle was the highest one given out. Taking the highest stored handle plus one
    // would hand it out again, so the last number given must outlive its entry.
    EXPECT_GT(later, time);
    EXPECT_EQ(fv::ListUserNotifications()->size(), 2u);
}

TEST_F(UserNotificationsTest, TimeNotificationIsTakenOnceAndEventsStay) {
    const std::uint32_t time = fv::SetUserNotification(TimeTrigger(MakeTime(2020, 1, 1)));
    const std::uint32_t event = fv::SetUserNotification(EventTrigger(fv::kEventNetworkConnected, u"Connect"));
    // Taking refuses an event's handle and leaves that entry alone; only the time notification is
    // removed, and a second attempt to take it fails.
    EXPECT_FALSE(fv::TakeTimeNotification(event));
    EXPECT_TRUE(fv::TakeTimeNotification(time));
    EXPECT_FALSE(fv::TakeTimeNotification(time));
    ASSERT_EQ(fv::ListUserNotifications()->size(), 1u);
}

TEST_F(UserNotificationsTest, NextTimeIsTheEarliestAndAZeroTimeIsLongPast) {
    // With nothing stored there is no next time, which differs from a next time of 0.
    EXPECT_FALSE(fv::NextNotificationTime());
    fv::SetUserNotification(TimeTrigger(MakeTime(2030, 5, 1)));
    fv::SetUserNotification(TimeTrigger(MakeTime(2029, 5, 1)));
    fv::FileTime expected = 0;
    ASSERT_TRUE(fv::SystemTimeToFileTime(MakeTime(2029, 5, 1), expected));
    // The earlier date was set second, so the result depends on the times and not on the order of
    // setting.
    EXPECT_EQ(fv::NextNotificationTime(), expected);
    fv::SetUserNotification(TimeTrigger(fv::SystemTime{}));
    // SystemTimeToFileTime rejects an all-zero time, yet such a notification must not be dropped:
    // it counts as FileTime 0, ahead of every real date.
    EXPECT_EQ(fv::NextNotificationTime(), fv::FileTime{0});
}

TEST(InstalledProgramsTest, OnlyTheSystemsOwnProgramsAreFound) {
    // The tests run from the build tree, where each program has its built place.
    const auto launcher = fv::HostProgram(u"\\Windows\\feedVoltaAutoUpd.exe");
    ASSERT_TRUE(launcher);
    EXPECT_EQ(launcher->filename(), "feedVoltaAutoUpd");
    // Letter case does not matter in a device path, and the host program has no ".exe" ending.
    EXPECT_EQ(fv::HostProgram(u"\\Program Files\\Lumvaleworks\\feedVolta\\FEEDVOLTA.EXE"),
              fv::InstalledProgram("feedVolta"));
    // Refused are an unknown name, a host path, a known name without its ending, a path that
    // climbs out of its folder, and an empty text.
    for (std::u16string_view refused : {u"\\Windows\\sh", u"/bin/sh", u"\\Windows\\feedVoltaAutoUpd",
                                        u"..\\..\\feedVoltaAutoUpd.exe\\x", u""})
        EXPECT_FALSE(fv::HostProgram(refused)) << fv::utf8Encode(refused);
    EXPECT_FALSE(fv::InstalledProgram("sh"));
}

TEST(InstalledProgramsTest, StartingAMissingProgramSaysWhy) {
    std::string error;
    EXPECT_FALSE(fv::StartProgram("/nonexistent/feedVolta", {"Refresh Timer"}, error));
    // This is the system's own text for a missing file, so the cause of the failed start must
    // reach the caller through error.
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

} // namespace
