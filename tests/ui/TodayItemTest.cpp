// The Today item as the Today host loads it: the real plug-in on Qt's offscreen platform, its lines,
// height, unread count from the content location and its menu.

#include "DeviceRoot.h"
#include "DeviceRootFixture.h"
#include "TodayItemInterface.h"
#include "net/AutoUpdateSchedule.h"
#include "notify/UserNotifications.h"
#include "process/InstalledPrograms.h"
#include "store/AppSettings.h"
#include "store/StorageLocation.h"
#include "store/TodayConfig.h"
#include "store/TodayItemSwitch.h"
#include "text/CodePages.h"

#include <QAccessible>
#include <QAction>
#include <QPainter>
#include <QPluginLoader>
#include <QWidget>
#include <fstream>

namespace {

class StandInHost : public fv::today::TodayHostServices {
  public:
    void drawBackground(QPainter& painter, const QRect& rect, const QWidget&) const override {
        painter.fillRect(rect, Qt::white);
    }
    QColor textColor() const override { return Qt::black; }
    void itemChanged() override { ++changes; }
    int changes = 0;
};

class TodayItemTest : public DeviceRootFixture {
  protected:
    void SetUp() override {
        DeviceRootFixture::SetUp();
        setenv("FEEDVOLTA_PROFILE", "qvga", 1);
    }
    void TearDown() override {
        delete item_;
        if (loader_)
            loader_->unload();
        unsetenv("FEEDVOLTA_PROFILE");
        DeviceRootFixture::TearDown();
    }

    fv::today::TodayItem* load() {
        const auto library = fv::HostProgram(u"\\Windows\\feedVolta.dll");
        EXPECT_TRUE(library);
        loader_ = std::make_unique<QPluginLoader>(QString::fromStdString(library->string()));
        auto* factory = qobject_cast<fv::today::TodayItemFactory*>(loader_->instance());
        EXPECT_NE(factory, nullptr) << loader_->errorString().toStdString();
        fv::today::TodayItemRecord record;
        record.enabled = true;
        item_ = factory->initializeCustomItem(record, &host_, services_);
        return item_;
    }

    // A channel folder of the content location whose items_info.dt starts with bytes.
    static void ChannelFile(const char* folder, const std::string& bytes) {
        const auto path = fv::ToHostPath(fv::GetContentLocation() + u"\\Channels\\" + fv::utf8Decode(folder));
        std::filesystem::create_directories(path);
        std::ofstream(path / "items_info.dt", std::ios::binary) << bytes;
    }

    QWidget host_;
    StandInHost services_;
    std::unique_ptr<QPluginLoader> loader_;
    fv::today::TodayItem* item_ = nullptr;
};

TEST_F(TodayItemTest, DefaultLineIsTheUnreadCountOfTheContentLocation) {
    ChannelFile("channel1", std::string("\x03\x00\x00\x00", 4) + "records");
    ChannelFile("channel2", std::string("\x04\x00\x00\x00", 4));
    ChannelFile("channel3", std::string("\x09\x00", 2)); // short: adds nothing
    ChannelFile("other", std::string("\x50\x00\x00\x00", 4)); // not a channel folder
    fv::today::TodayItem* item = load();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->lines(), QStringList{QStringLiteral("Unread News: 7")});
    EXPECT_EQ(item->badgeCount(), 7);
    EXPECT_EQ(item->accessibleName(), QStringLiteral("Unread News: 7"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Unread News: 7"));

    fv::today::TodayItemRecord record;
    EXPECT_TRUE(item->queryRefresh(record));
    EXPECT_EQ(record.height, 20); // one line of 14 is below the least height
    EXPECT_FALSE(item->queryRefresh(record));

    const QList<QAction*> menu = item->menuActions();
    ASSERT_EQ(menu.size(), 2);
    EXPECT_EQ(menu[0]->text(), QStringLiteral("Refresh Channels"));
    EXPECT_EQ(menu[1]->text(), QStringLiteral("Options"));
    // Its endpoint is on file while it runs.
    const auto endpoint = fv::ReadTodayItemEndpoint();
    ASSERT_TRUE(endpoint);
    EXPECT_TRUE(std::filesystem::exists(*endpoint));
}

TEST_F(TodayItemTest, LinesFollowTheirPositions) {
    fv::AppSettings settings;
    fv::SetDefaultSettings(settings);
    settings.autoUpdate = 0;
    ASSERT_TRUE(fv::SaveSettings(settings));
    fv::TodayConfig config;
    config.position = {2, 0, 1}; // unread last, then last updated first, next update second
    config.shown = {1, 1, 1};
    ASSERT_TRUE(fv::SaveTodayConfig(config));
    fv::today::TodayItem* item = load();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->lines(), (QStringList{QStringLiteral("Last Updated: N/A"), QStringLiteral("Further Update: N/A"),
                                          QStringLiteral("Unread News: 0")}));
    fv::today::TodayItemRecord record;
    item->queryRefresh(record);
    EXPECT_EQ(record.height, 42);
}

// The positions are a permutation of 0, 1 and 2: two lines at one position make a damaged file, which
// gives the defaults (the unread count alone) rather than a guess at what was meant.
TEST_F(TodayItemTest, TwoLinesAtOnePositionAreADamagedFileThatGivesTheDefaults) {
    fv::TodayConfig config;
    config.position = {1, 0, 1}; // unread and next update share position 1
    config.shown = {1, 1, 1};
    ASSERT_TRUE(fv::SaveTodayConfig(config));
    fv::today::TodayItem* item = load();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->lines(), (QStringList{QStringLiteral("Unread News: 0")}));
}

TEST_F(TodayItemTest, LoadedItemKeepsTheScheduleAndHandsItBackWhenUnloaded) {
    fv::AppSettings settings;
    fv::SetDefaultSettings(settings);
    settings.autoUpdate = 1;
    settings.activeSyncOnly = 0;
    settings.autoInterval = 60;
    ASSERT_TRUE(fv::SaveSettings(settings));
    // The window had registered the schedule; the enabled item takes it over when it is loaded.
    fv::SystemTime next{};
    fv::scheduleAutoUpdate(60, next, false);
    ASSERT_TRUE(fv::SetTodayItemEnabled(true));
    ASSERT_NE(load(), nullptr);
    EXPECT_TRUE(fv::ListUserNotifications().value().empty());
    delete item_;
    item_ = nullptr;
    loader_->unload();
    loader_.reset();
    // Unloaded: the service has the three notifications again.
    EXPECT_EQ(fv::ListUserNotifications().value().size(), 3u);
    EXPECT_FALSE(fv::ReadTodayItemEndpoint());
}

} // namespace
