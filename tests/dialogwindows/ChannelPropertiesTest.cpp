/*
 * Operates the channel properties dialog through its widgets and reads the edited record back from
 * channel(). Each test prepares the fixture's record first and then opens the dialog, since the
 * fields are filled from the record at that point. A thread through the tests is that OK stores
 * what was changed and keeps the stored value of what was not, even where the display shows a
 * rounded or missing value. The final test carries on past the dialog, saves the record to the
 * device root and searches the files there.
 */
#include "dialogs/AddressEdit.h"
#include "dialogs/ChannelPropertiesDialog.h"

#include "DialogFixture.h"
#include "store/CatalogueChannels.h"
#include "store/ChannelRecords.h"
#include "text/CodePages.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using namespace fv;
using fv::ui::ChannelPropertiesDialog;

class ChannelPropertiesTest : public DialogFixture {
  protected:
    // The base class must run first: it creates the window, metrics and font that open() passes
    // on. InitChannelRecord then sets the defaults, such as taking the title from the feed, before
    // the test's own values go in.
    void SetUp() override {
        DialogFixture::SetUp();
        InitChannelRecord(channel);
        channel.title = u"Tea Times";
        channel.url = u"http://127.0.0.1/tea";
        channel.folderName = u"channel1";
        channel.refreshInterval = 90;
        channel.lastTtl = 30;
        channel.refreshMode = RefreshMode::ClearRead;
    }

    // The dialog is shown because isVisible() is false for the children of a hidden window, and
    // the page checks rely on it. The fixture's channel itself stays as it was; edits are read
    // from the dialog.
    std::unique_ptr<ChannelPropertiesDialog> open(bool autoUpdate = false) {
        auto dialog = std::make_unique<ChannelPropertiesDialog>(owner.get(), channel, autoUpdate, metrics, font);
        dialog->show();
        return dialog;
    }

    ChannelRecord channel;
};

TEST_F(ChannelPropertiesTest, OkStoresEveryChangedField) {
    auto dialog = open();
    EXPECT_EQ(dialog->page(), 0);
    // Visibility tells which page is in front: the title belongs to page 0, the interval to page
    // 1, the user name to page 2.
    EXPECT_TRUE(dialog->titleField()->isVisible());
    EXPECT_FALSE(dialog->userField()->isVisible());
    dialog->titleField()->setText(QStringLiteral("My Tea"));
    dialog->addressField()->setText(QStringLiteral("https://example.com/feed"));
    dialog->tabs()->setCurrentIndex(1);
    EXPECT_EQ(dialog->page(), 1);
    EXPECT_TRUE(dialog->numberField()->isVisible());
    EXPECT_FALSE(dialog->titleField()->isVisible());
    // The order of the list entries matters: index 3 must be ClearAll, and index 2 of the unit
    // list must be days, so that the number 2 is stored as 2880 minutes.
    dialog->modeList()->setCurrentIndex(3);
    dialog->numberField()->setValue(2);
    dialog->unitList()->setCurrentIndex(2);
    dialog->tabs()->setCurrentIndex(2);
    dialog->userField()->setText(QStringLiteral("reader"));
    dialog->passwordField()->setText(QStringLiteral("s3cret"));
    dialog->okButton()->click();

    EXPECT_EQ(dialog->result(), 1);
    const ChannelRecord& edited = dialog->channel();
    EXPECT_EQ(edited.title, u"My Tea");
    // Typing a title makes it the user's own, so the next refresh must not replace it with the
    // feed's.
    EXPECT_FALSE(edited.takeTitleFromFeed);
    EXPECT_EQ(edited.url, u"https://example.com/feed");
    EXPECT_EQ(edited.refreshMode, RefreshMode::ClearAll);
    EXPECT_EQ(edited.refreshInterval, 2 * 1440);
    EXPECT_EQ(edited.user, u"reader");
    EXPECT_EQ(edited.password, u"s3cret");
    // The dialog has no field for the folder; it must hand the name through, as the channel's
    // content is found by it.
    EXPECT_EQ(edited.folderName, u"channel1");
}

TEST_F(ChannelPropertiesTest, UntouchedFieldsStayAsStored) {
    // 90 minutes show as 1 hour; saving the page untouched must not make them 60.
    auto dialog = open();
    EXPECT_EQ(dialog->numberField()->value(), 1);
    EXPECT_EQ(dialog->unitList()->currentIndex(), 1);
    dialog->addressField()->setText(QStringLiteral("http://127.0.0.1/other"));
    dialog->okButton()->click();
    // Storing the displayed 1 hour would have given 60, so the dialog has to tell an untouched
    // interval from an edited one.
    EXPECT_EQ(dialog->channel().refreshInterval, 90);
    EXPECT_EQ(dialog->channel().title, u"Tea Times");
    EXPECT_TRUE(dialog->channel().takeTitleFromFeed); // only the address changed

    auto cancelled = open();
    cancelled->titleField()->setText(QStringLiteral("Other"));
    cancelled->cancelButton()->click();
    EXPECT_EQ(cancelled->result(), 0);
    // After Cancel the whole record equals the original, although a title had been typed.
    EXPECT_EQ(cancelled->channel(), channel);
}

TEST_F(ChannelPropertiesTest, IntervalFollowsItsUnitAndTheFeedsTtl) {
    channel.refreshInterval = 45;
    auto dialog = open();
    EXPECT_EQ(dialog->unitList()->currentIndex(), 0);
    EXPECT_EQ(dialog->numberField()->value(), 45);
    dialog->unitList()->setCurrentIndex(1);
    // Qt emits activated only when the user picks an entry, not on setCurrentIndex, so the test
    // has to send it for the unit rule to run.
    emit dialog->unitList()->activated(1);
    // The 45 is limited to 24 rather than converted, and the field's maximum follows the unit.
    EXPECT_EQ(dialog->numberField()->value(), 24);
    EXPECT_EQ(dialog->numberField()->maximum(), 24);

    dialog->defaultButton()->click(); // the feed's ttl of 30 minutes
    EXPECT_EQ(dialog->unitList()->currentIndex(), 0);
    EXPECT_EQ(dialog->numberField()->value(), 30);
    dialog->okButton()->click();
    EXPECT_EQ(dialog->channel().refreshInterval, 30);

    // Neither an interval nor a ttl: one hour.
    channel.refreshInterval = 0;
    channel.lastTtl = 0;
    auto fresh = open();
    EXPECT_EQ(fresh->numberField()->value(), 1);
    EXPECT_EQ(fresh->unitList()->currentIndex(), 1);
    fresh->okButton()->click();
    EXPECT_EQ(fresh->channel().refreshInterval, 0);
}

TEST_F(ChannelPropertiesTest, AutomaticUpdatingHidesClearAllFeeds) {
    channel.refreshMode = RefreshMode::ClearAll;
    auto dialog = open(true);
    EXPECT_EQ(dialog->modeList()->count(), 3);
    // The stored mode is not among the three entries offered, so nothing is selected. OK must then
    // keep ClearAll and not treat -1 as a choice.
    EXPECT_EQ(dialog->modeList()->currentIndex(), -1);
    dialog->okButton()->click();
    EXPECT_EQ(dialog->channel().refreshMode, RefreshMode::ClearAll);
    EXPECT_EQ(open(false)->modeList()->count(), 4);
}

TEST_F(ChannelPropertiesTest, FieldsHoldWhatTheRecordHolds) {
    auto dialog = open();
    EXPECT_EQ(dialog->titleField()->maxLength(), 99);
    EXPECT_EQ(dialog->userField()->maxLength(), 29);
    EXPECT_EQ(dialog->passwordField()->maxLength(), 29);
    EXPECT_EQ(dialog->passwordField()->echoMode(), QLineEdit::Password);
    // The text is limited in two ways: it ends before the line break and is cut to 1023
    // characters.
    dialog->addressField()->setText(QString(1100, QLatin1Char('a')) + QStringLiteral("\nb"));
    EXPECT_EQ(dialog->addressField()->text(), QString(1023, QLatin1Char('a')));
    // setText obeys maxLength, so 150 letters shrink to 99 in the field already.
    dialog->titleField()->setText(QString(150, QLatin1Char('t')));
    dialog->okButton()->click();
    EXPECT_EQ(dialog->channel().url.size(), 1023u);
    EXPECT_EQ(dialog->channel().title.size(), 99u);
}

// The last refresh is drawn text: screen readers find it in the dialog's description.
TEST_F(ChannelPropertiesTest, TheLastRefreshIsReadableBeyondThePainting) {
    EXPECT_TRUE(open()->accessibleDescription().isEmpty()); // never refreshed
    channel.lastRefresh = SystemTime{2026, 12, 4, 3, 16, 41, 0, 0};
    const QString description = open()->accessibleDescription();
    EXPECT_TRUE(description.startsWith(QStringLiteral("Last Refresh: "))) << description.toStdString();
    // Looks just for the minutes, so the test does not depend on how the date and time are laid
    // out.
    EXPECT_TRUE(description.contains(QStringLiteral("41"))) << description.toStdString();
}

// A password typed in the dialog goes to the store protected: no file of the device holds it in clear.
TEST_F(ChannelPropertiesTest, PasswordNeverReachesAFileInTheClear) {
    // The channel has to be part of the catalogue here, because SaveChannels writes the catalogue
    // and not the fixture's separate record.
    AddImportedChannel(*catalogue, u"", u"Tea Times", u"http://127.0.0.1/tea");
    ChannelPropertiesDialog dialog(owner.get(), catalogue->channels[0], false, metrics, font);
    dialog.show();
    const QString password = QStringLiteral("Pa55-word-zq");
    dialog.passwordField()->setText(password);
    dialog.okButton()->click();
    // The dialog only edits its own record; the change reaches the catalogue by this assignment,
    // which must come before saving.
    catalogue->channels[0] = dialog.channel();
    ASSERT_TRUE(SaveChannels(*catalogue));

    const std::string utf8 = password.toStdString();
    const std::u16string wide = password.toStdU16String();
    // The same password as raw bytes of its 16-bit units: 12 characters become 24 bytes. Both
    // forms are searched for, since text may be stored in either.
    const std::string utf16(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root())) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        // The extra parentheses around the first iterator keep the line from being parsed as a
        // function declaration.
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find(utf8), std::string::npos) << entry.path();
        EXPECT_EQ(bytes.find(utf16), std::string::npos) << entry.path();
    }
    std::vector<ChannelRecord> stored;
    // Loading the record again proves that the password was really saved; without this, a password
    // that was simply dropped would pass the search too.
    ASSERT_TRUE(LoadChannelRecords(stored));
    EXPECT_EQ(stored[0].password, wide);
}

} // namespace
