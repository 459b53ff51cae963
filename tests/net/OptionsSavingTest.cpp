// "Options" stored all or nothing: setting.conf, today.conf, the Today item's switch and the schedule.

#include "net/OptionsSaving.h"

#include "DeviceRootFixture.h"
#include "TempDir.h"
#include "net/AutoUpdateSchedule.h"
#include "store/NewItemsNotifySwitch.h"
#include "store/TodayItemSwitch.h"

#include <gtest/gtest.h>

namespace {

using namespace fv;

// Each test compares what SaveOptions reports with two places: the settings in memory, held in
// stored, and the files and switches under the device root. Both must change together or not at
// all.
class OptionsSavingTest : public DeviceRootFixture {
  protected:
    void SetUp() override {
        DeviceRootFixture::SetUp();
        SetDefaultSettings(stored);
    }

    // Appears beside setting.conf once a schedule has been made, so its presence or absence tells
    // the tests whether scheduling took place.
    static std::filesystem::path HandlesFile() { return SettingsFilePath().parent_path() / "notif.conf"; }

    // Everything a user can change on the four pages, changed.
    OptionsChange everythingChanged() const {
        // Starting from the stored settings keeps the fields not changed below equal to what was
        // there before.
        OptionsChange change = ChangeToSettings(stored);
        change.autoUpdate = true;
        change.autoInterval = 60;
        change.settings.defaultRefreshMode = 2;
        change.settings.loadImages = 0;
        change.settings.proxyServer = u"proxy.example.com";
        change.today = TodayConfig{{2, 1, 0}, {1, 1, 1}, 1};
        change.todayEnabled = true;
        return change;
    }

    AppSettings stored;
};

TEST_F(OptionsSavingTest, EverythingIsStoredAndTheScheduleMadeFromNow) {
    const OptionsChange change = everythingChanged();
    // Taken before the save, so the next update can't be earlier than this time plus 60 minutes: a
    // save begun at 10:00 must schedule 11:00 or later.
    const SystemTime before = GetLocalTime();
    ASSERT_EQ(SaveOptions(change, stored).outcome, OptionsOutcome::Saved);

    EXPECT_EQ(stored.defaultRefreshMode, 2);
    EXPECT_EQ(stored.autoUpdate, 1);
    EXPECT_EQ(stored.autoInterval, 60);
    EXPECT_GE(compareTimes(stored.nextUpdate, addMinutes(before, 60)), 0);
    EXPECT_EQ(ReadSettingsFile(), stored);
    EXPECT_EQ(LoadTodayConfig(), *change.today);
    EXPECT_TRUE(IsTodayItemEnabled());
    EXPECT_TRUE(std::filesystem::exists(HandlesFile()));

    // Unchanged automatic refresh settings leave the schedule as it is.
    const SystemTime scheduled = stored.nextUpdate;
    // This change carries the same automatic refresh values as the stored settings and differs in
    // the text size alone.
    OptionsChange again = ChangeToSettings(stored);
    again.settings.textSize = 4;
    ASSERT_EQ(SaveOptions(again, stored).outcome, OptionsOutcome::Saved);
    EXPECT_EQ(stored.nextUpdate, scheduled);
    EXPECT_EQ(stored.textSize, 4);
}

TEST_F(OptionsSavingTest, RefusedOptionsChangeNothing) {
    struct Case {
        const char* name;
        OptionsOutcome outcome;
        // A plain function pointer, so the lambdas below can't capture anything. It runs on the
        // finished change and may spoil either that change or the file on disk.
        void (*arrange)(OptionsChange&);
    };
    const Case cases[] = {
        {"automatic update with Clear all feeds", OptionsOutcome::AutoUpdateImpossible,
         [](OptionsChange& change) { change.settings.defaultRefreshMode = 3; }},
        {"a damaged setting.conf", OptionsOutcome::SettingsDamaged,
         [](OptionsChange&) { WriteFileBytes(SettingsFilePath(), "short"); }},
        {"an unknown content location", OptionsOutcome::ContentNotMoved,
         [](OptionsChange& change) { change.contentLocation = 5; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::create_directories(SettingsFilePath().parent_path());
        // The damaged file of one case must not reach the next, so each starts without a
        // setting.conf.
        std::filesystem::remove(SettingsFilePath());
        OptionsChange change = everythingChanged();
        c.arrange(change);
        // An empty string stands for "no file". The damaged file holds "short", so the two states
        // can't be confused.
        const std::string fileBefore =
            std::filesystem::exists(SettingsFilePath()) ? ReadFileBytes(SettingsFilePath()) : std::string();
        const AppSettings before = stored;

        EXPECT_EQ(SaveOptions(change, stored).outcome, c.outcome);
        EXPECT_EQ(stored, before);
        if (fileBefore.empty())
            EXPECT_FALSE(std::filesystem::exists(SettingsFilePath()));
        else
            EXPECT_EQ(ReadFileBytes(SettingsFilePath()), fileBefore);
        // Every other store is looked at too, since a refusal must leave no half of the change
        // behind.
        EXPECT_FALSE(std::filesystem::exists(TodayConfigPath()));
        EXPECT_FALSE(IsTodayItemEnabled());
        EXPECT_FALSE(std::filesystem::exists(HandlesFile()));
    }
}

TEST_F(OptionsSavingTest, ASettingsFileThatCannotBeWrittenPutsTodayAndTheScheduleBack) {
    const TodayConfig previousToday{{1, 0, 2}, {0, 1, 0}, 0};
    // Gives the rollback something to restore: the old values must come back, which an absent
    // today.conf would not show.
    ASSERT_TRUE(SaveTodayConfig(previousToday));
    // The password cannot be stored protected with a damaged key: setting.conf is not written.
    WriteFileBytes(root() / "protect.key", "damaged");
    OptionsChange change = everythingChanged();
    change.settings.proxyPassword = u"secret";
    // Asks for the opposite of the present state, so a switch that was not put back is noticed.
    change.notifyNewItems = !NotifiesAboutNewItems();
    const AppSettings before = stored;

    const OptionsResult result = SaveOptions(change, stored);
    EXPECT_EQ(result.outcome, OptionsOutcome::SettingsNotSaved);
    EXPECT_EQ(stored, before);
    EXPECT_FALSE(std::filesystem::exists(SettingsFilePath()));
    EXPECT_EQ(LoadTodayConfig(), previousToday);
    EXPECT_FALSE(IsTodayItemEnabled());
    // With two possible values, differing from the one asked for means that the old one is in
    // force.
    EXPECT_NE(NotifiesAboutNewItems(), *change.notifyNewItems);
    EXPECT_FALSE(std::filesystem::exists(HandlesFile()));
}

} // namespace
