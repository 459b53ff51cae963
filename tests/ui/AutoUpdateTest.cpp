// The automatic refresh while no window is open, with every program real: the notification service on a
// moved clock starts the launcher, which starts feedVolta hidden, which refreshes from a site on
// 127.0.0.1, schedules the next refresh and ends by itself.

#include "RefreshFeedSite.h"
#include "DeviceRootFixture.h"
#include "DeviceRootLock.h"
#include "ProgramProcess.h"
#include "ScopedVariable.h"
#include "net/AutoUpdateSchedule.h"
#include "notify/UserNotifications.h"
#include "registry/Registry.h"
#include "store/AppSettings.h"
#include "store/Catalogue.h"
#include "store/CatalogueChannels.h"
#include "store/CatalogueStorage.h"

#include <QTest>

namespace {

using namespace std::chrono_literals;

class AutoUpdateTest : public DeviceRootFixture {
  protected:
    void SetUp() override {
        DeviceRootFixture::SetUp();
        setenv("FEEDVOLTA_PROFILE", "qvga", 1);
    }
    void TearDown() override {
        service_.reset();
        unsetenv("FEEDVOLTA_PROFILE");
        DeviceRootFixture::TearDown();
    }

    // Automatic update every hour over any connection; one channel on the site.
    void subscribe(const fv::SystemTime& lastRefresh) {
        site_.serve("/feed", RssDocument("Site news", {{"First"}, {"Second"}}));
        fv::AppSettings settings;
        fv::SetDefaultSettings(settings);
        settings.autoUpdate = 1;
        settings.autoInterval = 60;
        settings.activeSyncOnly = 0; // any connection
        settings.lastRefresh = lastRefresh;
        ASSERT_TRUE(fv::SaveSettings(settings));
        auto catalogue = fv::CreateCatalogue(settings);
        fv::AddImportedChannel(*catalogue, u"", u"News", site_.url("/feed"));
        ASSERT_TRUE(fv::SaveGroups(*catalogue));
        ASSERT_TRUE(fv::SaveChannels(*catalogue));
    }

    static fv::AppSettings SavedSettings() {
        fv::AppSettings settings;
        fv::SetDefaultSettings(settings);
        fv::LoadSettings(settings);
        return settings;
    }

    // Waits until a window holds the device root, then until it has let it go (it ended); the holder's
    // description, empty when no window was seen.
    std::string waitForWindowToComeAndGo() {
        fv::DeviceRootLock lock("test", root());
        std::string holder;
        for (auto deadline = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < deadline;) {
            if (!lock.TryAcquire()) {
                holder = lock.holder();
                break;
            }
            lock.Release();
            std::this_thread::sleep_for(20ms);
        }
        if (holder.empty())
            return holder;
        for (auto deadline = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < deadline;) {
            if (lock.TryAcquire())
                return holder;
            std::this_thread::sleep_for(50ms);
        }
        return "still running: " + holder;
    }

    // A time notification that has come: the launcher starts a hidden window, which refreshes, registers
    // the next time an hour on and ends.
    void refreshOnTimeNotification() {
    subscribe(fv::SystemTime{});
    // The schedule as the program leaves it, one minute ahead; the service's clock is a minute further.
    fv::SystemTime next{};
    fv::scheduleAutoUpdate(1, next, false);
    const auto first = fv::ListUserNotifications().value();
    ASSERT_EQ(first.size(), 3u);

    service_ = std::make_unique<ProgramProcess>(FV_NOTIFY_PATH, std::vector<std::string>{"run", "--clock-offset", "61"},
                                                scratch_.path(), "service");
    const std::string holder = waitForWindowToComeAndGo();
    EXPECT_NE(holder.find("feedVolta window"), std::string::npos) << holder << service_->errors();
    EXPECT_EQ(holder.find("still running"), std::string::npos) << holder;
    EXPECT_EQ(site_.requests("/feed"), 1);

    // The refresh is recorded, and the next one is an hour from it, registered with the service.
    const fv::AppSettings settings = SavedSettings();
    EXPECT_NE(settings.lastRefresh.year, 0);
    EXPECT_GT(fv::compareTimes(settings.nextUpdate, fv::addMinutes(fv::GetLocalTime(), 55)), 0);
    const auto second = fv::ListUserNotifications().value();
    ASSERT_EQ(second.size(), 3u);
    EXPECT_GT(second[0].handle, first[2].handle);
    EXPECT_EQ(second[2].trigger.arguments, u"Refresh Timer");
    EXPECT_EQ(second[2].trigger.start, settings.nextUpdate);
    const std::string log = service_->errors();
    EXPECT_NE(log.find("feedVoltaAutoUpd \"Refresh Timer\""), std::string::npos) << log;
    EXPECT_EQ(log.find("\"Refresh Timer\""), log.rfind("\"Refresh Timer\"")) << "ran more than once: " << log;
    }

    FeedSite site_;
    TempDir scratch_;
    std::unique_ptr<ProgramProcess> service_;
};

TEST_F(AutoUpdateTest, TimeNotificationRefreshesInAHiddenWindowThatSchedulesTheNextAndEnds) {
    refreshOnTimeNotification();
}

// A service started before the desktop, or on a server: the hidden refresh needs no display.
TEST_F(AutoUpdateTest, TimeNotificationRefreshesWithoutADisplay) {
    ScopedVariable platform("QT_QPA_PLATFORM", nullptr);
    ScopedVariable display("DISPLAY", nullptr);
    ScopedVariable wayland("WAYLAND_DISPLAY", nullptr);
    refreshOnTimeNotification();
}

// A feedVolta that ends at once (here: on a platform that does not exist) leaves the next time
// registered all the same.
TEST_F(AutoUpdateTest, TheNextTimeIsScheduledEvenWhenTheWindowCannotStart) {
    subscribe(fv::SystemTime{});
    fv::SystemTime next{};
    fv::scheduleAutoUpdate(1, next, false);
    ScopedVariable platform("QT_QPA_PLATFORM", "no-such-platform");
    service_ = std::make_unique<ProgramProcess>(FV_NOTIFY_PATH, std::vector<std::string>{"run", "--clock-offset", "61"},
                                                scratch_.path(), "service");
    // The time that ran was a minute ahead; the next is an hour on.
    const auto anHourOn = [] {
        for (const fv::StoredNotification& notification :
             fv::ListUserNotifications().value_or(std::vector<fv::StoredNotification>{}))
            if (notification.trigger.arguments == u"Refresh Timer" &&
                fv::compareTimes(notification.trigger.start, fv::addMinutes(fv::GetLocalTime(), 55)) > 0)
                return true;
        return false;
    };
    bool scheduled = false;
    for (auto deadline = std::chrono::steady_clock::now() + 20s; !scheduled && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(50ms);
        scheduled = anHourOn();
    }
    EXPECT_TRUE(scheduled) << service_->errors();
    EXPECT_EQ(site_.requests("/feed"), 0);
}

TEST_F(AutoUpdateTest, NetworkConnectedWithNothingDueEndsWithoutARequest) {
    subscribe(fv::GetLocalTime());
    fv::SystemTime next{};
    fv::scheduleAutoUpdate(60, next, false);

    ProgramProcess raise(FV_NOTIFY_PATH, {"raise", "network-connected"}, scratch_.path(), "raise");
    EXPECT_EQ(raise.waitForExit(10s), 0);
    EXPECT_NE(raise.output().find("feedVoltaAutoUpd \"ActiveSync Connect\""), std::string::npos) << raise.output();
    const std::string holder = waitForWindowToComeAndGo();
    EXPECT_NE(holder.find("feedVolta window"), std::string::npos) << holder;
    EXPECT_EQ(holder.find("still running"), std::string::npos) << holder;
    EXPECT_EQ(site_.requests("/feed"), 0);
    // Nothing was due, so the schedule stands as it was.
    EXPECT_EQ(fv::ListUserNotifications().value().size(), 3u);
}

} // namespace

namespace {

TEST_F(AutoUpdateTest, ActiveSyncOnlyOutOfTheCradleReschedulesWithoutRefreshing) {
    subscribe(fv::SystemTime{});
    fv::AppSettings settings = SavedSettings();
    settings.activeSyncOnly = 1;
    ASSERT_TRUE(fv::SaveSettings(settings));
    ASSERT_TRUE(fv::SetDword(fv::RegistryRoot::LocalMachine, u"System\\State\\Hardware", u"Cradled", 0));

    ProgramProcess window(FV_WINDOW_PATH, {"Refresh Timer"}, scratch_.path(), "window");
    EXPECT_EQ(window.waitForExit(20s), 0) << window.errors();
    EXPECT_EQ(site_.requests("/feed"), 0);
    const auto registered = fv::ListUserNotifications().value();
    ASSERT_EQ(registered.size(), 3u);
    EXPECT_EQ(registered[2].trigger.start, SavedSettings().nextUpdate);
}

} // namespace
