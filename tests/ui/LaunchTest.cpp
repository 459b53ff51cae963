// The feedVolta program itself, started as a person or the system starts it: launch words, one window
// per device root, shut-down by signal. Its feeds come from a site on 127.0.0.1.

#include "RefreshFeedSite.h"
#include "DeviceRootFixture.h"
#include "DeviceRootLock.h"
#include "ForeignListener.h"
#include "NotificationDesk.h"
#include "ScopedVariable.h"
#include "store/AppSettings.h"
#include "store/Catalogue.h"
#include "store/CatalogueChannels.h"
#include "store/CatalogueStorage.h"
#include "time/SystemTime.h"
#include "ui/common/SingleInstance.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace {

using namespace std::chrono_literals;

class LaunchTest : public DeviceRootFixture {
  protected:
    void TearDown() override {
        for (auto& process : processes_) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
        DeviceRootFixture::TearDown();
    }

    // One channel on the site, never refreshed; the settings as given.
    void subscribe(fv::AppSettings settings = Settings()) {
        site_.serve("/feed", RssDocument("Site news", {{"First"}, {"Second"}}));
        ASSERT_TRUE(fv::SaveSettings(settings));
        auto catalogue = fv::CreateCatalogue(settings);
        fv::AddImportedChannel(*catalogue, u"", u"News", site_.url("/feed"));
        ASSERT_TRUE(fv::SaveGroups(*catalogue));
        ASSERT_TRUE(fv::SaveChannels(*catalogue));
    }

    static fv::AppSettings Settings() {
        fv::AppSettings settings;
        fv::SetDefaultSettings(settings);
        return settings;
    }

    QProcess& start(const QStringList& words,
                    QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel,
                    std::function<void()> childSetUp = {}) {
        auto process = std::make_unique<QProcess>();
        if (childSetUp)
            process->setChildProcessModifier(childSetUp);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("FEEDVOLTA_PROFILE"), QStringLiteral("qvga"));
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(channels);
        process->start(QStringLiteral(FV_WINDOW_PATH), words);
        EXPECT_TRUE(process->waitForStarted(5000));
        processes_.push_back(std::move(process));
        return *processes_.back();
    }

    // The running window's answer to a question over its socket, or none.
    std::optional<QString> ask(const QString& request) {
        return fv::ui::SingleInstance(root()).ask(request, 5000);
    }

    // Waits until the window of the device root answers.
    bool waitForWindow() {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 15000) {
            if (ask(QStringLiteral("command 112")))
                return true;
            QTest::qWait(100);
        }
        return false;
    }

    static bool finishedWith(QProcess& process, int code, int timeoutMs) {
        return process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == code;
    }

    static fv::AppSettings SavedSettings() {
        fv::AppSettings settings = Settings();
        fv::LoadSettings(settings);
        return settings;
    }

    static fv::ChannelRecord SavedChannel() {
        fv::AppSettings settings = SavedSettings();
        auto catalogue = fv::CreateCatalogue(settings);
        return catalogue->channels.empty() ? fv::ChannelRecord{} : catalogue->channels[0];
    }

    FeedSite site_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

TEST_F(LaunchTest, HiddenBasicRefreshRefreshesAndEndsByItself) {
    subscribe();
    QProcess& window = start({QStringLiteral("Basic"), QStringLiteral("Refresh")});
    EXPECT_TRUE(finishedWith(window, 0, 30000));
    EXPECT_EQ(site_.requests("/feed"), 1);
    const fv::ChannelRecord channel = SavedChannel();
    EXPECT_EQ(channel.title, u"Site news");
    EXPECT_NE(channel.lastRefresh.year, 0);
    EXPECT_FALSE(channel.allRead);
    EXPECT_NE(SavedSettings().lastRefresh.year, 0); // written by the shut-down sequence
}

// Nobody watches a start by the system: what the window would show in a box (here a damaged settings
// file) goes to stderr, and the refresh runs and ends as without it.
TEST_F(LaunchTest, AHiddenRefreshWithADamagedSettingsFileRefreshesAndTellsStandardError) {
    subscribe();
    std::filesystem::resize_file(fv::SettingsFilePath(), 10);
    QProcess& window = start({QStringLiteral("Basic"), QStringLiteral("Refresh")}, QProcess::SeparateChannels);
    EXPECT_TRUE(finishedWith(window, 0, 30000));
    EXPECT_EQ(site_.requests("/feed"), 1);
    EXPECT_EQ(SavedChannel().title, u"Site news");
    const QString errors = QString::fromUtf8(window.readAllStandardError());
    EXPECT_TRUE(errors.contains(QStringLiteral("is damaged"))) << errors.toStdString();
    EXPECT_EQ(std::filesystem::file_size(fv::SettingsFilePath()), 10u) << "saved over the damaged file";
}

TEST_F(LaunchTest, AHiddenRefreshTellsTheDesktopAndChoosingThatOpensTheWindow) {
    NotificationDesk desk;
    ASSERT_TRUE(desk.ready()) << "no Xvfb, dbus-daemon or dunst";
    subscribe();
    QProcess& hidden = start({QStringLiteral("Basic"), QStringLiteral("Refresh")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !desk.received().empty(); }, 30000));
    NotificationDesk::Notification told = desk.received()[0];
    EXPECT_EQ(told["SUMMARY"], "2 new items in 1 channel");
    EXPECT_EQ(told["BODY"], "Site news (2)");
    EXPECT_EQ(told["APP_NAME"], "feedVolta");

    // The window has ended and left the device root free; its notification still opens the window.
    EXPECT_EQ(hidden.state(), QProcess::Running);
    QTRY_VERIFY_WITH_TIMEOUT(fv::DeviceRootLock("test", root()).TryAcquire(), 10000);
    EXPECT_FALSE(ask(QStringLiteral("command 112")));
    ASSERT_EQ(desk.control({"action", "0"}), 0);
    ASSERT_TRUE(waitForWindow());
    // Its promise kept, the old process has ended.
    QTRY_COMPARE_WITH_TIMEOUT(hidden.state(), QProcess::NotRunning, 10000);
    EXPECT_EQ(hidden.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(hidden.exitCode(), 0);
    EXPECT_EQ(desk.displayed(), 0);

    // The new window runs in a session of its own; it names itself in the lock.
    fv::DeviceRootLock lock("test", root());
    ASSERT_FALSE(lock.TryAcquire());
    const std::string holder = lock.holder();
    const std::size_t process = holder.rfind("process ");
    ASSERT_NE(process, std::string::npos) << holder;
    kill(static_cast<pid_t>(std::stoi(holder.substr(process + 8))), SIGTERM);
    QTRY_VERIFY_WITH_TIMEOUT(lock.TryAcquire(), 10000);
}

TEST_F(LaunchTest, AHiddenRefreshWithoutANotificationServiceEndsAsBefore) {
    // A session bus with nobody on it to show notifications.
    TempDir scratch;
    ProgramProcess bus("/usr/bin/dbus-daemon", {"--session", "--nofork", "--print-address=1"}, scratch.path(), "bus");
    ASSERT_TRUE(QTest::qWaitFor([&] { return bus.output().find('\n') != std::string::npos; }, 10000));
    const ScopedVariable address("DBUS_SESSION_BUS_ADDRESS", bus.output().substr(0, bus.output().find('\n')).c_str());
    subscribe();
    QProcess& hidden = start({QStringLiteral("Basic"), QStringLiteral("Refresh")});
    EXPECT_TRUE(finishedWith(hidden, 0, 30000));
    EXPECT_EQ(SavedChannel().title, u"Site news");
}

TEST_F(LaunchTest, ConnectWithNothingDueEndsWithoutARequest) {
    fv::AppSettings settings = Settings();
    settings.autoInterval = 60;
    settings.lastRefresh = fv::GetLocalTime();
    subscribe(settings);
    QElapsedTimer clock;
    clock.start();
    QProcess& window = start({QStringLiteral("Connect")});
    EXPECT_TRUE(finishedWith(window, 0, 10000));
    EXPECT_LT(clock.elapsed(), 6000);
    EXPECT_EQ(site_.requests("/feed"), 0);
}

TEST_F(LaunchTest, SecondStartHandsOverItsWordAndEnds) {
    subscribe();
    // The feed answers slowly, so that the refresh is seen running.
    site_.onRequest("/feed", [] { std::this_thread::sleep_for(1500ms); });
    QProcess& first = start({});
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(ask(QStringLiteral("command 112")), QStringLiteral("0"));

    QProcess& second = start({QStringLiteral("Basic"), QStringLiteral("Refresh")});
    EXPECT_TRUE(finishedWith(second, 0, 10000));
    QTRY_COMPARE_WITH_TIMEOUT(site_.requests("/feed"), 1, 10000);
    EXPECT_EQ(ask(QStringLiteral("command 112")), QStringLiteral("1"));
    QTRY_COMPARE_WITH_TIMEOUT(ask(QStringLiteral("command 112")), std::optional<QString>(QStringLiteral("0")), 10000);
    // The visible window stays after its refresh.
    EXPECT_EQ(first.state(), QProcess::Running);

    // While the window runs, no other program may change the device root.
    fv::DeviceRootLock lock("test", root());
    EXPECT_FALSE(lock.TryAcquire());

    kill(static_cast<pid_t>(first.processId()), SIGTERM);
    EXPECT_TRUE(finishedWith(first, 0, 10000));
    EXPECT_EQ(SavedChannel().title, u"Site news");
    EXPECT_TRUE(lock.TryAcquire());
}

TEST_F(LaunchTest, SigtermDuringARefreshStopsItAndSavesEverything) {
    fv::AppSettings settings = Settings();
    settings.textSize = 4;
    subscribe(settings);
    Gate gate;
    site_.onRequest("/feed", [&gate] { gate.wait(); });
    QProcess& window = start({});
    ASSERT_TRUE(waitForWindow());
    ASSERT_TRUE(ask(QStringLiteral("word Basic Refresh")));
    QTRY_COMPARE_WITH_TIMEOUT(site_.requests("/feed"), 1, 10000);
    kill(static_cast<pid_t>(window.processId()), SIGTERM);
    // A second signal while the refresh is being stopped loses nothing.
    kill(static_cast<pid_t>(window.processId()), SIGTERM);
    gate.open();
    EXPECT_TRUE(finishedWith(window, 0, 15000));
    EXPECT_EQ(SavedSettings().textSize, 4);
    EXPECT_EQ(SavedChannel().url, site_.url("/feed"));
}

TEST_F(LaunchTest, SocketLeftByAKilledWindowDoesNotBlockANewStart) {
    subscribe();
    // A socket file nobody listens on, as a killed window leaves it.
    const std::string path = fv::ui::SingleInstance::serverPath(root()).string();
    const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(stale);

    QProcess& window = start({});
    ASSERT_TRUE(waitForWindow());
    window.terminate();
    EXPECT_TRUE(finishedWith(window, 0, 10000));
}

// Another local user listening first on the window's name in a folder shared with it: a start hands
// nothing to it, says so, and runs the window itself.
TEST_F(LaunchTest, AStartSpeaksOnlyToAWindowOfItsOwnUser) {
    if (!RunningAsRoot())
        GTEST_SKIP() << "a second user needs root";
    subscribe();
    TempDir runtime;
    chmod(runtime.path().c_str(), 0700);
    ScopedVariable runtimeVariable("XDG_RUNTIME_DIR", runtime.path().c_str());
    ForeignListener listener(fv::ui::SingleInstance::serverPath(root()), false);
    ASSERT_TRUE(listener.listening());

    QProcess& window = start({QStringLiteral("Basic"), QStringLiteral("Refresh")}, QProcess::SeparateChannels);
    EXPECT_TRUE(finishedWith(window, 0, 30000));
    EXPECT_EQ(site_.requests("/feed"), 1);
    EXPECT_TRUE(window.readAllStandardError().contains("belongs to the user id 65534 and is ignored"));
    EXPECT_EQ(listener.received(), "");
}

TEST_F(LaunchTest, SocketsLiveInTheSessionsFolder) {
    subscribe();
    TempDir runtime;
    chmod(runtime.path().c_str(), 0700);
    ScopedVariable runtimeVariable("XDG_RUNTIME_DIR", runtime.path().c_str());
    QProcess& window = start({});
    ASSERT_TRUE(waitForWindow());
    const std::filesystem::path path = fv::ui::SingleInstance::serverPath(root());
    EXPECT_EQ(path.parent_path(), runtime.path());
    EXPECT_TRUE(std::filesystem::is_socket(path));
    window.terminate();
    EXPECT_TRUE(finishedWith(window, 0, 10000));
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Idle connections by the hundred, more than the window has descriptors: the oldest are dropped, the
// socket stays, and starts and questions are still answered.
TEST_F(LaunchTest, IdleConnectionsNeitherExhaustNorRemoveTheWindowsSocket) {
    subscribe();
    constexpr rlim_t kWindowDescriptors = 256;
    QProcess& window = start({}, QProcess::ForwardedErrorChannel, [] {
        const rlimit limit{kWindowDescriptors, kWindowDescriptors};
        setrlimit(RLIMIT_NOFILE, &limit);
    });
    ASSERT_TRUE(waitForWindow());
    const std::string path = fv::ui::SingleInstance::serverPath(root()).string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());

    std::vector<int> idle;
    for (rlim_t i = 0; i < 2 * kWindowDescriptors; ++i) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        ASSERT_GE(fd, 0);
        // A full queue is waited out, as a program starting would.
        QElapsedTimer clock;
        clock.start();
        while (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ASSERT_EQ(errno, EAGAIN);
            ASSERT_LT(clock.elapsed(), 10000);
            QTest::qWait(1);
        }
        idle.push_back(fd);
    }
    EXPECT_TRUE(ask(QStringLiteral("command 112")));
    EXPECT_TRUE(std::filesystem::is_socket(path));
    QProcess& second = start({QStringLiteral("Basic"), QStringLiteral("Refresh")});
    EXPECT_TRUE(finishedWith(second, 0, 15000));
    QTRY_COMPARE_WITH_TIMEOUT(site_.requests("/feed"), 1, 10000);

    // An idle connection that the newer ones did not push out is closed after a while.
    pollfd last{idle.back(), POLLIN, 0};
    char byte = 0;
    EXPECT_TRUE(poll(&last, 1, 20000) == 1 && read(idle.back(), &byte, 1) == 0);
    for (int fd : idle)
        close(fd);
    window.terminate();
    EXPECT_TRUE(finishedWith(window, 0, 10000));
}

} // namespace
