// The notification service as the system runs it: a real feedVoltaNotify on a private device root,
// starting the real launcher, with its clock moved instead of waiting.

#include "DeviceRootFixture.h"
#include "ProgramProcess.h"
#include "notify/NotificationService.h"
#include "notify/UserNotifications.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Adds a private runtime folder and a list of running services to the device root of the base
// class. Tests set notifications from their own process, then read what the services write to
// their error output.
class NotifyServiceTest : public DeviceRootFixture {
  protected:
    void SetUp() override {
        DeviceRootFixture::SetUp();
        // The service's socket goes to a folder of the test's own.
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"))
            savedRuntime_ = runtime;
        setenv("XDG_RUNTIME_DIR", scratch_.path().c_str(), 1);
    }
    void TearDown() override {
        // The services go first, while the runtime folder and device root they were started with
        // are still in place.
        services_.clear();
        // The optional keeps an unset variable apart from an empty one, so each comes back as it
        // was.
        if (savedRuntime_)
            setenv("XDG_RUNTIME_DIR", savedRuntime_->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        DeviceRootFixture::TearDown();
    }

    // Puts "run" before the options, so {"--clock-offset", "7200"} becomes run --clock-offset
    // 7200, and waits up to ten seconds for the word "serving". A service that does not get there
    // fails the test but is still returned. The reference stays valid when more services are
    // added, because the vector moves the pointers and not the objects.
    ProgramProcess& startService(std::vector<std::string> options = {}) {
        options.insert(options.begin(), "run");
        services_.push_back(std::make_unique<ProgramProcess>(FV_NOTIFY_PATH, options, scratch_.path(),
                                                             "service" + std::to_string(services_.size())));
        EXPECT_TRUE(services_.back()->waitForError("serving", 10s)) << services_.back()->errors();
        return *services_.back();
    }

    static std::uint32_t SetTime(const fv::SystemTime& start, std::u16string_view application = kLauncher) {
        fv::NotificationTrigger trigger;
        trigger.type = fv::NotificationType::Time;
        trigger.application = std::u16string(application);
        // The launcher passes "Connect" on to nobody: the service's start is all that happens.
        trigger.arguments = u"Connect";
        trigger.start = start;
        return fv::SetUserNotification(trigger);
    }

    // Goes through FileTime because a SystemTime has separate fields and cannot be added to. The
    // sum is signed, so negative minutes give a time in the past.
    static fv::SystemTime MinutesFromNow(std::int64_t minutes) {
        fv::FileTime now = 0;
        fv::SystemTimeToFileTime(fv::GetLocalTime(), now);
        fv::SystemTime time;
        fv::FileTimeToSystemTime(static_cast<fv::FileTime>(static_cast<std::int64_t>(now) +
                                                           minutes * static_cast<std::int64_t>(fv::kFileTimePerMinute)),
                                 time);
        return time;
    }

    // The colon after the number keeps handles apart: the text for handle 1 is not found in a line
    // about handle 12.
    static std::string Started(std::uint32_t handle) {
        return "notification " + std::to_string(handle) + ": started ";
    }

    // A path on the device; the service's output names the program it becomes on the host,
    // AutoUpd/feedVoltaAutoUpd.
    static constexpr std::u16string_view kLauncher = u"\\Windows\\feedVoltaAutoUpd.exe";
    TempDir scratch_;
    std::optional<std::string> savedRuntime_;
    std::vector<std::unique_ptr<ProgramProcess>> services_;
};

TEST_F(NotifyServiceTest, MissedTimeRunsOnceAtStartAndNotAgainAfterARestart) {
    // All three are set before any service runs, so the first two are already overdue when it
    // starts.
    const std::uint32_t missed = SetTime(MinutesFromNow(-90));
    const std::uint32_t zero = SetTime(fv::SystemTime{}); // a time of all zeros is long past
    const std::uint32_t future = SetTime(MinutesFromNow(120));
    ProgramProcess& first = startService();
    EXPECT_TRUE(first.waitForError(Started(missed), 5s)) << first.errors();
    EXPECT_TRUE(first.waitForError(Started(zero), 5s)) << first.errors();
    EXPECT_NE(first.errors().find("AutoUpd/feedVoltaAutoUpd \"Connect\""), std::string::npos) << first.errors();
    // The first service must end here, since a second one on the same root refuses to run.
    first.stop();

    ProgramProcess& second = startService();
    // That nothing happens cannot be waited for, so the service gets half a second after it began
    // serving.
    std::this_thread::sleep_for(500ms);
    // The bare word matches reports of starts and of failures alike, for any handle.
    EXPECT_EQ(second.errors().find("notification "), std::string::npos) << second.errors();
    const auto left = fv::ListUserNotifications();
    ASSERT_TRUE(left);
    // Both overdue notifications left the list when they ran; the size must hold before the first
    // element is read.
    ASSERT_EQ(left->size(), 1u);
    EXPECT_EQ((*left)[0].handle, future);
}

TEST_F(NotifyServiceTest, TimeComesWhileRunningOnTheMovedClock) {
    // 7200 seconds put the service's clock two hours ahead of the clock this test reads.
    ProgramProcess& service = startService({"--clock-offset", "7200"});
    // Two hours and two seconds from now on the real clock: two seconds from now on the service's.
    fv::SystemTime start = MinutesFromNow(120);
    fv::FileTime ft = 0;
    fv::SystemTimeToFileTime(start, ft);
    fv::FileTimeToSystemTime(ft + 2 * fv::kFileTimePerSecond, start);
    const std::uint32_t handle = SetTime(start);
    // About 1.2 of the two seconds are still to go after this pause, so a start seen now would be
    // too early.
    std::this_thread::sleep_for(800ms);
    EXPECT_EQ(service.errors().find(Started(handle)), std::string::npos) << "ran before its time";
    EXPECT_TRUE(service.waitForError(Started(handle), 5s)) << service.errors();
    EXPECT_TRUE(fv::ListUserNotifications()->empty());
}

TEST_F(NotifyServiceTest, OnlyTheSystemsProgramsAreStarted) {
    ProgramProcess& service = startService();
    // One minute overdue, so the running service deals with it at once instead of waiting for its
    // time.
    const std::uint32_t shell = SetTime(MinutesFromNow(-1), u"\\bin\\sh");
    EXPECT_TRUE(service.waitForError("notification " + std::to_string(shell) + ": could not start", 5s))
        << service.errors();
    // A notification whose program could not be started is dropped from the list too, so it is not
    // tried again.
    EXPECT_TRUE(fv::ListUserNotifications()->empty());
}

TEST_F(NotifyServiceTest, SecondServiceOnTheSameRootRefuses) {
    startService();
    // Built directly and not through startService, which would wait for "serving" and fail the
    // test when it does not come.
    ProgramProcess second(FV_NOTIFY_PATH, {"run"}, scratch_.path(), "second");
    EXPECT_EQ(second.waitForExit(10s), 1);
    EXPECT_NE(second.errors().find("another notification service runs"), std::string::npos);
}

// A file left at the socket's name is replaced; a notification set then reaches the service at once.
TEST_F(NotifyServiceTest, AFileAtTheSocketsNameIsReplaced) {
    WriteFileBytes(fv::NotificationServiceSocket(), "left behind");
    ProgramProcess& service = startService();
    const std::uint32_t handle = SetTime(MinutesFromNow(-1));
    EXPECT_TRUE(service.waitForError(Started(handle), 5s)) << service.errors();
}

TEST_F(NotifyServiceTest, RaisedEventRunsItsNotificationsOnly) {
    fv::NotificationTrigger network;
    network.type = fv::NotificationType::Event;
    network.event = fv::kEventNetworkConnected;
    network.application = std::u16string(kLauncher);
    network.arguments = u"Connect";
    const std::uint32_t networkHandle = fv::SetUserNotification(network);
    // A copy that differs in its event alone, so nothing else can explain why one runs and the
    // other does not.
    fv::NotificationTrigger serial = network;
    serial.event = fv::kEventSerialDeviceDetected;
    const std::uint32_t serialHandle = fv::SetUserNotification(serial);

    // No service runs in this test: the raise command starts the programs itself and reports them
    // on its standard output, not on its error output.
    ProgramProcess raise(FV_NOTIFY_PATH, {"raise", "network-connected"}, scratch_.path(), "raise");
    EXPECT_EQ(raise.waitForExit(10s), 0);
    EXPECT_NE(raise.output().find(Started(networkHandle)), std::string::npos) << raise.output();
    EXPECT_EQ(raise.output().find("notification " + std::to_string(serialHandle)), std::string::npos);
    // Event notifications stay until they are cleared.
    EXPECT_EQ(fv::ListUserNotifications()->size(), 2u);

    // An event name it does not know gives status 2, distinct from the 1 of a service that refuses
    // to run.
    ProgramProcess unknown(FV_NOTIFY_PATH, {"raise", "weather"}, scratch_.path(), "unknown");
    EXPECT_EQ(unknown.waitForExit(10s), 2);
}

} // namespace
