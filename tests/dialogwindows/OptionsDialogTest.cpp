/*
 * Drives the options dialog through its widgets and then checks what reached the disk: the
 * settings file, the today lines, the notification file and the content location. The fixture's
 * settings object goes into the dialog and is changed by a save, so the tests compare it with a
 * copy loaded afresh from storage. Each test sets its fields first, then opens the dialog on a
 * page, edits and presses a button. Several tests open a second dialog to see that saved values
 * come back and that Cancel leaves them alone.
 */
#include "dialogs/OptionsDialog.h"

#include "DialogFixture.h"
#include "StorageCards.h"
#include "net/AutoUpdateSchedule.h"
#include "registry/Registry.h"
#include "store/NewItemsNotifySwitch.h"
#include "store/TodayItemSwitch.h"
#include "time/SystemTime.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

using namespace fv;
using fv::ui::OptionsDialog;

// Joins the name to the install folder in the program's backslash form, then turns the whole into
// a path the host's file functions accept.
std::filesystem::path InstallFile(std::u16string_view name) {
    return ToHostPath(GetInstallDir() + u"\\" + std::u16string(name));
}

class OptionsDialogTest : public DialogFixture {
  protected:
    // The dialog is shown at once because Qt reports a child as not visible while its window is
    // hidden, and the tests ask isVisible(). The caller owns the dialog, so it can still be read
    // after OK or Cancel has closed it.
    std::unique_ptr<OptionsDialog> open(int page = 0) {
        auto dialog = std::make_unique<OptionsDialog>(owner.get(), settings, page, metrics, font);
        dialog->show();
        return dialog;
    }
    // Starts from the defaults and not from the fixture's settings, so a value that was never
    // written shows up as a default instead of passing unnoticed.
    static AppSettings StoredSettings() {
        AppSettings stored;
        SetDefaultSettings(stored);
        LoadSettings(stored);
        return stored;
    }
};

TEST_F(OptionsDialogTest, OkWritesSettingsTodayLinesAndSwitch) {
    auto dialog = open();
    // List positions count from 0 and stored modes from 1: position 1 here is expected as
    // defaultRefreshMode 2 below.
    dialog->modeList()->setCurrentIndex(1);
    dialog->loadImagesBox()->setChecked(true);
    dialog->markReadBox()->setChecked(false);
    // The delay depends on the box just cleared, so its field must be disabled as soon as the box
    // changes, before any save.
    EXPECT_FALSE(dialog->delayField()->isEnabled());
    dialog->markOnSwitchBox()->setChecked(true);
    // The page has to be in front before its widgets are used as a user would; the visibility
    // checks on page 3 below depend on this too.
    dialog->tabs()->setCurrentIndex(2);
    EXPECT_FALSE(dialog->proxyServerField()->isEnabled());
    dialog->proxyBox()->setChecked(true);
    EXPECT_TRUE(dialog->proxyServerField()->isEnabled());
    dialog->proxyServerField()->setText(QStringLiteral("proxy.example"));
    dialog->proxyPortField()->setText(QStringLiteral("3128"));
    dialog->proxyUserField()->setText(QStringLiteral("me"));
    const QString password = QStringLiteral("Pr0xy-pass-zq");
    dialog->proxyPasswordField()->setText(password);
    EXPECT_EQ(dialog->proxyServerField()->maxLength(), 49);
    EXPECT_EQ(dialog->proxyPasswordField()->maxLength(), 29);
    dialog->tabs()->setCurrentIndex(3);
    EXPECT_FALSE(dialog->todayLines()->isVisible());
    dialog->todayBox()->setChecked(true);
    EXPECT_TRUE(dialog->todayLines()->isVisible());
    EXPECT_EQ(dialog->todayLines()->item(0)->text(), QStringLiteral("Count Unread News"));
    dialog->todayLines()->setCurrentRow(0);
    dialog->downButton()->click(); // the unread count goes to the second line
    EXPECT_EQ(dialog->todayLines()->item(0)->text(), QStringLiteral("Last Updated Date"));
    // The selection moves with the line, from row 0 to row 1, so a further click would move the
    // same line again.
    EXPECT_EQ(dialog->todayLines()->currentRow(), 1);
    dialog->todayLines()->item(2)->setCheckState(Qt::Checked); // "Further Update Date"
    dialog->fontList()->setCurrentIndex(1);
    dialog->okButton()->click();

    EXPECT_EQ(dialog->result(), 1);
    const AppSettings stored = StoredSettings();
    // The dialog must leave the settings in memory equal to those on disk; the checks after this
    // one pin single values, which equality alone would not.
    EXPECT_EQ(stored, settings);
    EXPECT_EQ(stored.defaultRefreshMode, 2);
    EXPECT_EQ(stored.loadImages, 1);
    EXPECT_EQ(stored.markReadEnabled, 0);
    EXPECT_EQ(stored.markOnSwitch, 1);
    EXPECT_EQ(stored.useProxy, 1);
    EXPECT_EQ(stored.proxyServer, u"proxy.example");
    EXPECT_EQ(stored.proxyPort, 3128);
    EXPECT_EQ(stored.proxyUser, u"me");
    EXPECT_EQ(stored.proxyPassword, password.toStdU16String());
    // Searches for the start of the password as UTF-16 little-endian text, two bytes a character.
    // The length 10 takes in the literal's own closing zero as the high byte of "y", and the
    // literal is split so that "\0" and the digit 0 are not read as one octal escape.
    EXPECT_EQ(ReadFileBytes(InstallFile(u"setting.conf")).find(std::string("P\0r\0" "0\0x\0y", 10)), std::string::npos);
    // The length is given because the text holds zero bytes; without it the string would end after
    // the second byte.
    EXPECT_EQ(ReadFileBytes(InstallFile(u"today.conf")), std::string("\x01\x01\x00\x00\x02\x01\x01", 7));
    EXPECT_TRUE(IsTodayItemEnabled());

    // Opened again, it shows what was saved; Cancel writes nothing.
    auto again = open(OptionsDialog::kTodayPage);
    EXPECT_EQ(again->page(), OptionsDialog::kTodayPage);
    EXPECT_TRUE(again->todayBox()->isChecked());
    EXPECT_EQ(again->todayLines()->item(1)->text(), QStringLiteral("Count Unread News"));
    EXPECT_EQ(again->fontList()->currentIndex(), 1);
    again->todayBox()->setChecked(false);
    again->cancelButton()->click();
    EXPECT_EQ(again->result(), 0);
    EXPECT_TRUE(IsTodayItemEnabled());
}

TEST_F(OptionsDialogTest, AutoUpdateIntervalIsStoredOnlyWhenChanged) {
    settings.autoUpdate = 1;
    // Ninety minutes is no whole number of hours: 90 / 60 shows as 1. Saving the shown value would
    // turn 90 into 60, so an untouched field must leave the stored interval as it is.
    settings.autoInterval = 90;
    const SystemTime next{2030, 1, 0, 1, 12, 0, 0, 0};
    settings.nextUpdate = next;
    auto dialog = open(1);
    EXPECT_EQ(dialog->intervalField()->value(), 1); // shown as 1 hour
    EXPECT_EQ(dialog->unitList()->currentIndex(), 1);
    dialog->okButton()->click();
    EXPECT_EQ(StoredSettings().autoInterval, 90);
    EXPECT_EQ(settings.nextUpdate, next); // nothing rescheduled
    EXPECT_FALSE(std::filesystem::exists(InstallFile(u"notif.conf")));

    auto changed = open(1);
    changed->intervalField()->setValue(120);
    changed->unitList()->setCurrentIndex(1);
    // Qt emits activated only when a user picks an entry, not on setCurrentIndex, so the test
    // sends it by hand to run the dialog's reaction to a new unit.
    emit changed->unitList()->activated(1);
    EXPECT_EQ(changed->intervalField()->value(), 24); // hours stop at 24
    changed->unitList()->setCurrentIndex(0);
    emit changed->unitList()->activated(0);
    changed->intervalField()->setValue(45);
    changed->connectionList()->setCurrentIndex(0);
    changed->okButton()->click();
    const AppSettings stored = StoredSettings();
    EXPECT_EQ(stored.autoInterval, 45);
    EXPECT_EQ(stored.activeSyncOnly, 0);
    // The new time must lie more than 40 minutes ahead. With an interval of 45 that leaves five
    // minutes for the time the test itself takes.
    EXPECT_EQ(compareTimes(stored.nextUpdate, addMinutes(GetLocalTime(), 40)), 1);
    EXPECT_EQ(ReadFileBytes(InstallFile(u"notif.conf")).size(), 12u); // three notifications registered

    // Switched off: the schedule goes, the interval stays.
    auto off = open(1);
    off->autoUpdateBox()->setChecked(false);
    EXPECT_FALSE(off->intervalField()->isEnabled());
    off->okButton()->click();
    EXPECT_EQ(StoredSettings().autoUpdate, 0);
    EXPECT_EQ(StoredSettings().autoInterval, 45);
    EXPECT_FALSE(std::filesystem::exists(InstallFile(u"notif.conf")));
}

TEST_F(OptionsDialogTest, NotifyAboutNewItemsIsSwitchedOnTheAutoUpdatePageWhateverTheAutoUpdate) {
    // This mode disables the auto-update box, which shows that the notify box does not depend on
    // it.
    settings.defaultRefreshMode = 3; // "Clear all feeds": no automatic refresh, but hidden ones all the same
    auto dialog = open(1);
    QCheckBox* notify = dialog->notifyBox();
    EXPECT_TRUE(notify->isVisible());
    EXPECT_TRUE(notify->isChecked());
    EXPECT_TRUE(notify->isEnabled());
    EXPECT_FALSE(dialog->autoUpdateBox()->isEnabled());
    EXPECT_EQ(notify->accessibleName(), QStringLiteral("Notify about new items"));
    // Below the connection, clear of the texts drawn on the page.
    EXPECT_GE(notify->geometry().top(), dialog->connectionList()->geometry().bottom());
    dialog->tabs()->setCurrentIndex(0);
    EXPECT_FALSE(notify->isVisible());

    // The box is changed while its page is hidden; OK must save every page, not just the one in
    // front.
    notify->setChecked(false);
    dialog->okButton()->click();
    EXPECT_FALSE(NotifiesAboutNewItems());
    EXPECT_EQ(StoredSettings(), settings);

    auto again = open(1);
    EXPECT_FALSE(again->notifyBox()->isChecked());
    again->notifyBox()->setChecked(true);
    again->cancelButton()->click();
    EXPECT_FALSE(NotifiesAboutNewItems());
}

TEST_F(OptionsDialogTest, ClearAllFeedsAsksBeforeItStopsAutoUpdate) {
    settings.autoUpdate = 1;
    settings.defaultRefreshMode = 2;
    auto dialog = open();
    {
        ModalSteps steps;
        // The answer is prepared before the signal is sent, because a modal box keeps control
        // until it is closed and the test could not reply afterwards.
        steps.answer(QMessageBox::No);
        dialog->modeList()->setCurrentIndex(2);
        emit dialog->modeList()->activated(2);
        EXPECT_TRUE(steps.done());
    }
    EXPECT_EQ(dialog->modeList()->currentIndex(), 1); // back to the stored mode
    EXPECT_TRUE(dialog->autoUpdateBox()->isChecked());
    {
        ModalSteps steps;
        steps.answer(QMessageBox::Yes);
        dialog->modeList()->setCurrentIndex(2);
        emit dialog->modeList()->activated(2);
        EXPECT_TRUE(steps.done());
    }
    EXPECT_FALSE(dialog->autoUpdateBox()->isChecked());
    EXPECT_FALSE(dialog->autoUpdateBox()->isEnabled());
    dialog->okButton()->click();
    EXPECT_EQ(StoredSettings().defaultRefreshMode, 3);
    EXPECT_EQ(StoredSettings().autoUpdate, 0);
}

TEST_F(OptionsDialogTest, ContentLocationMovesWholeOrNotAtAll) {
    // The card must be marked before the dialog opens, since the location list is expected to hold
    // both places from the start.
    ASSERT_TRUE(MarkStorageCard(u"Storage Card"));
    const std::filesystem::path mainChannels = ToHostPath(GetContentLocation() + u"\\Channels");
    std::filesystem::create_directories(mainChannels / "channel1");
    std::filesystem::create_directories(mainChannels / "channel2");
    WriteFileBytes(mainChannels / "channel1" / "items_info.dt", "items");
    WriteFileBytes(mainChannels / "channel2" / "channel.xml", std::string(200000, 'x'));

    // A card that takes no file beyond 64 KB: the copy fails part way.
    auto dialog = open();
    ASSERT_EQ(dialog->locationList()->count(), 2);
    dialog->locationList()->setCurrentIndex(1);
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    // Only the soft limit is lowered, so it can be raised again afterwards. The 5 bytes of
    // channel1 fit, while the 200000 of channel2 go beyond 65536.
    small.rlim_cur = 65536;
    // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
    // the write fail with an error the copy can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    bool saved = true;
    {
        ModalSteps steps;
        steps.answer(QMessageBox::Ok);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        saved = dialog->save();
        // The limit is lifted straight after the save, before any check can leave this block
        // early.
        setrlimit(RLIMIT_FSIZE, &previous);
        EXPECT_TRUE(steps.done());
        ASSERT_EQ(steps.messages().size(), 1u);
        EXPECT_TRUE(steps.messages()[0].contains(QStringLiteral("could not be moved")));
    }
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(GetContentLocation(), u"\\Program Files\\Lumvaleworks\\feedVolta");
    EXPECT_EQ(ReadFileBytes(mainChannels / "channel1" / "items_info.dt"), "items");
    EXPECT_EQ(ReadFileBytes(mainChannels / "channel2" / "channel.xml").size(), 200000u);
    // The settings must not be written when the move fails, or they would be saved beside channels
    // that never moved.
    EXPECT_FALSE(std::filesystem::exists(InstallFile(u"setting.conf")));

    // With room, OK moves the channels and saves.
    EXPECT_TRUE(dialog->save());
    EXPECT_EQ(GetContentLocation(), u"\\Storage Card\\Lumvaleworks feedVolta");
    const std::filesystem::path cardChannels = ToHostPath(u"\\Storage Card\\Lumvaleworks feedVolta\\Channels");
    EXPECT_EQ(ReadFileBytes(cardChannels / "channel1" / "items_info.dt"), "items");
    EXPECT_FALSE(std::filesystem::exists(mainChannels));
    EXPECT_TRUE(std::filesystem::exists(InstallFile(u"setting.conf")));
    EXPECT_EQ(open()->locationList()->currentIndex(), 1);
}

} // namespace
