/*
 * Walks the wizard that adds a channel through its pages and checks what ends up in the catalogue,
 * in the store and on disk. A local feed site answers the requests, so a test decides what an
 * address returns and can count or delay the requests. Message boxes are answered by ModalSteps,
 * which has to be filled before the click that raises them. Finish adds an address without
 * refreshing it, while testAddress also refreshes it and takes the channel back if the test fails
 * or is cancelled. A result of 1 tells the caller that the wizard ended with its channel or import
 * in place.
 */
#include "dialogs/NewChannelWizard.h"

#include "RefreshFeedSite.h"
#include "DialogFixture.h"
#include "feed/OpmlReader.h"
#include "registry/Registry.h"
#include "store/CatalogueGroups.h"
#include "store/ChannelRecords.h"
#include "store/ItemFiles.h"

#include <QAccessible>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace {

using namespace fv;
using fv::ui::NewChannelWizard;

class NewChannelWizardTest : public DialogFixture {
  protected:
    void SetUp() override {
        DialogFixture::SetUp();
        // The wizard fills its address field from the clipboard as it opens, so leftover text
        // would change the starting address.
        QGuiApplication::clipboard()->clear();
        site.serve("/feed", RssDocument("Tea Times", {{"First"}, {"Second"}}));
        // The href is relative: "feed" on the page /page leads to /feed, which is the address the
        // wizard is expected to subscribe to.
        site.serve("/page", "<html><head><link rel=\"alternate\" type=\"application/rss+xml\" href=\"feed\">"
                            "</head><body>Blog</body></html>",
                   "text/html");
        site.serve("/plain", kHtmlPage, "text/html");
    }

    std::unique_ptr<NewChannelWizard> open(std::int32_t groupId = 0) {
        // The import is replaced by a callback that notes the path it is given and returns
        // importResult, so no list is read and no further window opens.
        auto wizard = std::make_unique<NewChannelWizard>(
            owner.get(), *catalogue, metrics, font, groupId, [this](QWidget*, const QString& path) {
                imports.push_back(path);
                return importResult;
            });
        wizard->show();
        return wizard;
    }

    // Page 1 with the address typed.
    std::unique_ptr<NewChannelWizard> openAddressPage(const std::u16string& address) {
        auto wizard = open();
        // The first choice is checked from the start, so Next leads straight to the address page.
        wizard->nextButton()->click();
        wizard->addressField()->setText(QString::fromStdU16String(address));
        return wizard;
    }

    FeedSite site;
    std::vector<QString> imports;
    // False stands for an import the user cancelled, which must leave the wizard open.
    bool importResult = false;
};

TEST_F(NewChannelWizardTest, TakesAWebAddressFromTheClipboard) {
    QGuiApplication::clipboard()->setText(QStringLiteral("www.example.com/rss today"));
    EXPECT_EQ(open()->addressField()->text(), QStringLiteral("http://www.example.com/rss"));
    QGuiApplication::clipboard()->setText(QStringLiteral("ftp://example.com/file"));
    EXPECT_EQ(open()->addressField()->text(), QStringLiteral("http://"));
}

TEST_F(NewChannelWizardTest, PagesShowTheirControlsAndEveryControlIsNamed) {
    auto wizard = open();
    EXPECT_EQ(wizard->geometry(), owner->geometry());
    EXPECT_FALSE(wizard->backButton()->isEnabled());
    EXPECT_EQ(wizard->nextButton()->text(), QStringLiteral("Next"));
    EXPECT_TRUE(wizard->choice(0)->isChecked());
    EXPECT_FALSE(wizard->addressField()->isVisible());
    // Direct children are enough: the inner widgets Qt builds into a combo box or a line edit are
    // not the wizard's own controls.
    for (QWidget* control : wizard->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->metaObject()->className();

    wizard->choice(1)->setChecked(true);
    wizard->nextButton()->click();
    // The keyword choice goes from page 0 to page 2 and passes over the address page; Back returns
    // to 0 in one step.
    EXPECT_EQ(wizard->page(), 2);
    EXPECT_TRUE(wizard->keywordField()->isVisible());
    EXPECT_TRUE(wizard->serviceList()->isVisible());
    EXPECT_EQ(wizard->serviceList()->count(), 4);
    EXPECT_EQ(wizard->nextButton()->text(), QStringLiteral("Finish"));
    EXPECT_EQ(wizard->keywordField()->maxLength(), 50);
    // The address field cuts nothing a channel could hold; longer addresses are refused when added.
    EXPECT_GT(wizard->addressField()->maxLength(), 1023);
    wizard->backButton()->click();
    EXPECT_EQ(wizard->page(), 0);
    // The buttons keep to the bottom right of the screen.
    EXPECT_EQ(wizard->nextButton()->geometry().right(), 480 - 2 * 65 + 2 * 55 - 1);
    EXPECT_EQ(wizard->nextButton()->y(), 640 - 2 * 25);
}

TEST_F(NewChannelWizardTest, FinishAddsTheAddressUnrefreshedAndNeverTwice) {
    auto wizard = openAddressPage(site.url("/feed"));
    wizard->nextButton()->click();
    EXPECT_EQ(wizard->result(), 1);
    ASSERT_EQ(catalogue->channels.size(), 1u);
    EXPECT_EQ(catalogue->channels[0].url, site.url("/feed"));
    EXPECT_EQ(catalogue->channels[0].groupId, 0);
    // No channel.xml in the folder shows that Finish fetched nothing for the new channel.
    EXPECT_FALSE(std::filesystem::exists(channelFolder(0) / "channel.xml"));

    auto again = openAddressPage(site.url("/feed"));
    again->nextButton()->click();
    // A known address still ends the wizard with 1, but the catalogue keeps its single channel.
    EXPECT_EQ(again->result(), 1);
    EXPECT_EQ(catalogue->channels.size(), 1u);
}

TEST_F(NewChannelWizardTest, AnAddressLongerThanAChannelHoldsIsRefusedNeverCut) {
    const std::u16string start = site.url("/feed?pad=");
    // The padding fills the address to exactly 1023 characters whatever port the site has, so one
    // more "a" makes 1024, the first length that is refused.
    const std::u16string fits = start + std::u16string(1023 - start.size(), u'a');
    ModalSteps steps;
    // Two answers are needed, one for the Test attempt and one for the Next click, as each shows
    // the message anew.
    steps.answer(QMessageBox::Ok).answer(QMessageBox::Ok);
    auto wizard = openAddressPage(fits + u"a");
    // The field must hold all 1024 characters; if it cut the text, the shorter address would be
    // accepted and the refusal never reached.
    EXPECT_EQ(wizard->addressField()->text().size(), 1024);
    EXPECT_FALSE(wizard->testAddress());
    wizard->nextButton()->click();
    EXPECT_TRUE(steps.done());
    ASSERT_EQ(steps.messages().size(), 2u);
    EXPECT_EQ(steps.messages()[0],
              QStringLiteral("This address cannot be subscribed: the address is too long "
                             "(1024 characters, at most 1023)."));
    EXPECT_EQ(wizard->page(), 1);
    EXPECT_TRUE(catalogue->channels.empty());

    wizard->addressField()->setText(QString::fromStdU16String(fits));
    wizard->nextButton()->click();
    EXPECT_EQ(wizard->result(), 1);
    ASSERT_EQ(catalogue->channels.size(), 1u);
    EXPECT_EQ(catalogue->channels[0].url, fits);
}

TEST_F(NewChannelWizardTest, TestRefreshesTheFeedAndClosingThenReportsTheChannel) {
    auto wizard = openAddressPage(site.url("/feed"));
    EXPECT_FALSE(wizard->testStatus()->isVisible());
    EXPECT_TRUE(wizard->testAddress());
    // "Valid Channel" shows once the test has succeeded, and screen readers hear it.
    EXPECT_TRUE(wizard->testStatus()->isVisible());
    QAccessibleInterface* status = QAccessible::queryAccessibleInterface(wizard->testStatus());
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(QAccessible::Name), QStringLiteral("Valid Channel"));
    ASSERT_EQ(catalogue->channels.size(), 1u);
    EXPECT_EQ(catalogue->channels[0].title, u"Tea Times");
    EXPECT_TRUE(std::filesystem::exists(channelFolder(0) / "items_info.dt"));
    // The channel is in the catalogue by now, so the ways that would test again, cancel or go back
    // are closed.
    EXPECT_FALSE(wizard->testButton()->isEnabled());
    EXPECT_FALSE(wizard->cancelButton()->isEnabled());
    EXPECT_FALSE(wizard->backButton()->isEnabled());
    // Closed by its title bar, the wizard says a channel was added, so that the caller saves it.
    wizard->reject();
    EXPECT_EQ(wizard->result(), 1);
    EXPECT_EQ(site.requests("/feed"), 2); // the look for a page's feed, then the refresh
}

TEST_F(NewChannelWizardTest, WhileTestingThePageSaysSoAndCancelStopsTheTest) {
    // The server holds the answer to one request until the test ends: the look for a page's feed, or
    // the refresh that follows it.
    struct Hold {
        std::mutex mutex;
        std::condition_variable released;
        bool release = false;
        // Atomic because the site's handler counts on another thread while the timer below reads
        // the count on the GUI thread.
        std::atomic<int> requests{0};
        int held = 0;
    };
    Hold hold;
    site.serve("/slow", RssDocument("Slow Times", {{"One"}}));
    site.onRequest("/slow", [&hold] {
        // Requests other than the chosen one pass at once. With held at 2, the first request makes
        // the count 1 and is answered, and the second makes it 2 and waits.
        if (++hold.requests != hold.held)
            return;
        std::unique_lock<std::mutex> lock(hold.mutex);
        // The predicate lets the wait end at once if release is already set, and sends it back to
        // sleep after a spurious wakeup.
        hold.released.wait(lock, [&hold] { return hold.release; });
    });
    for (const int held : {1, 2}) {
        SCOPED_TRACE(held);
        {
            std::lock_guard<std::mutex> lock(hold.mutex);
            hold.release = false;
            hold.requests = 0;
            hold.held = held;
        }
        auto wizard = openAddressPage(site.url("/slow"));
        QAccessibleInterface* status = QAccessible::queryAccessibleInterface(wizard->testStatus());
        ASSERT_NE(status, nullptr);
        bool seenTesting = false;
        QTimer watch;
        watch.setInterval(10);
        // testAddress does not return until the test is over but keeps handling events, so the
        // state in between can be observed only from a timer that fires meanwhile.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            // Wait until the chosen request has arrived; cancelling sooner would stop the test in
            // an earlier phase than the one meant.
            if (!wizard->testing() || hold.requests < held)
                return;
            watch.stop();
            seenTesting = true;
            EXPECT_TRUE(wizard->testStatus()->isVisible());
            EXPECT_EQ(status->text(QAccessible::Name), QStringLiteral("Testing the channel..."));
            ASSERT_NE(QApplication::overrideCursor(), nullptr);
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
            EXPECT_FALSE(wizard->testButton()->isEnabled());
            EXPECT_FALSE(wizard->nextButton()->isEnabled());
            EXPECT_TRUE(wizard->cancelButton()->isEnabled());
            // This click is what lets the testAddress call below return, with false.
            wizard->cancelButton()->click();
        });
        watch.start();
        EXPECT_FALSE(wizard->testAddress());
        {
            // The flag is set under the mutex before the notify, so the waiting handler cannot
            // miss it. Without the release that handler would wait for good, and the next round
            // needs the server again.
            std::lock_guard<std::mutex> lock(hold.mutex);
            hold.release = true;
        }
        hold.released.notify_all();
        // Without this check the test could pass even if the timer had never met a running test.
        EXPECT_TRUE(seenTesting);
        // The wizard stays on its page, ready for another address; the channel is gone again.
        EXPECT_TRUE(wizard->isVisible());
        EXPECT_EQ(wizard->page(), 1);
        EXPECT_FALSE(wizard->testStatus()->isVisible());
        EXPECT_TRUE(wizard->testButton()->isEnabled());
        EXPECT_TRUE(wizard->cancelButton()->isEnabled());
        EXPECT_TRUE(catalogue->channels.empty());
        std::vector<fv::ChannelRecord> stored;
        // Reads the records back from the store, since a channel could be gone from the catalogue
        // in memory and still be saved.
        fv::LoadChannelRecords(stored);
        EXPECT_TRUE(stored.empty());
    }
}

TEST_F(NewChannelWizardTest, AWebPageThatNamesAFeedSubscribesToThatFeed) {
    for (const bool test : {true, false}) {
        SCOPED_TRACE(test ? "Test" : "Finish");
        // The second round subscribes to the same feed, which would count as already known if the
        // first channel were still there.
        catalogue->channels.clear();
        auto wizard = openAddressPage(site.url("/page"));
        if (test)
            EXPECT_TRUE(wizard->testAddress());
        else
            wizard->nextButton()->click();
        ASSERT_EQ(catalogue->channels.size(), 1u);
        EXPECT_EQ(catalogue->channels[0].url, site.url("/feed"));
        // The field is rewritten too, so it shows the feed's address and no longer the page's.
        EXPECT_EQ(wizard->addressField()->text().toStdU16String(), site.url("/feed"));
        if (test) {
            EXPECT_EQ(catalogue->channels[0].title, u"Tea Times");
            wizard->nextButton()->click(); // "Finish" adds no second channel
            EXPECT_EQ(catalogue->channels.size(), 1u);
        }
        EXPECT_EQ(wizard->result(), 1);
    }
}

TEST_F(NewChannelWizardTest, AnAddressWithoutAFeedAsksAndNoLeavesNoTrace) {
    RefusingPort refusing;
    const std::u16string unreachable = u"http://127.0.0.1:" + Ascii16(std::to_string(refusing.port())) + u"/feed";
    const QString question = QStringLiteral("Error in file struct. Add channel?");
    // A document that is no feed is the question's case; any other failure is told above the question.
    const struct {
        std::u16string address;
        QString reason;
    } cases[] = {
        {site.url("/plain"), QString()},
        {unreachable, QStringLiteral("Failed to connect to 127.0.0.1")},
        {site.url("/missing"), QStringLiteral("Not a feed (the server answered 404).")},
    };
    for (const auto& [address, reason] : cases) {
        // Cancel in the question must count as No.
        for (const QMessageBox::StandardButton no : {QMessageBox::No, QMessageBox::Cancel}) {
            SCOPED_TRACE(QString::fromStdU16String(address).toStdString());
            ModalSteps steps;
            steps.answer(no);
            auto wizard = openAddressPage(address);
            EXPECT_FALSE(wizard->testAddress());
            EXPECT_TRUE(steps.done());
            ASSERT_EQ(steps.messages().size(), 1u);
            // A reason, if there is one, stands before the question with a blank line between,
            // which gives two parts; for /plain the question stands alone and gives one.
            const QStringList parts = steps.messages()[0].split(QStringLiteral("\n\n"));
            ASSERT_EQ(parts.size(), reason.isEmpty() ? 1 : 2) << steps.messages()[0].toStdString();
            EXPECT_EQ(parts.last(), question);
            if (!reason.isEmpty()) {
                // Just the start and the closing full stop are compared, which leaves room for
                // details in between.
                EXPECT_TRUE(parts[0].startsWith(reason)) << parts[0].toStdString();
                EXPECT_TRUE(parts[0].endsWith(QLatin1Char('.')));
            }
            EXPECT_TRUE(catalogue->channels.empty());
            std::vector<fv::ChannelRecord> stored;
            fv::LoadChannelRecords(stored);
            EXPECT_TRUE(stored.empty()); // gone from the store as well, whatever the wizard does next
            EXPECT_TRUE(wizard->testButton()->isEnabled());
            EXPECT_FALSE(wizard->testStatus()->isVisible()); // no "Valid Channel"
            EXPECT_TRUE(wizard->isVisible());
            const std::filesystem::path channels = ToHostPath(GetContentLocation() + u"\\Channels");
            // The channel's folder has to be gone, but the Channels folder itself may be missing
            // or empty.
            EXPECT_TRUE(!std::filesystem::exists(channels) || std::filesystem::is_empty(channels));
        }
    }
    ModalSteps steps;
    steps.answer(QMessageBox::Yes);
    // With Yes the channel is added although no feed was found, under the address as typed, and
    // the wizard closes.
    auto wizard = openAddressPage(site.url("/plain"));
    wizard->testAddress();
    EXPECT_EQ(wizard->result(), 1);
    EXPECT_FALSE(wizard->isVisible());
    ASSERT_EQ(catalogue->channels.size(), 1u);
    EXPECT_EQ(catalogue->channels[0].url, site.url("/plain"));
}

TEST_F(NewChannelWizardTest, KeywordSearchesUseTheConfiguredHostAndJoinTheGroup) {
    AddGroup(*catalogue, 0, u"News");
    const std::int32_t groupId = catalogue->groups[0].id;
    // The host comes from the registry and may carry a port. Nothing has to listen there, because
    // Finish adds the channel without fetching it.
    ASSERT_TRUE(SetString(RegistryRoot::LocalMachine, kProgramKey, u"Search Host Google Blog", u"127.0.0.1:1"));
    auto wizard = open(groupId);
    wizard->choice(1)->setChecked(true);
    wizard->nextButton()->click();
    wizard->nextButton()->click(); // no keyword: nothing
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_TRUE(catalogue->channels.empty());

    // Covers the three cases of the query encoding: a space becomes "+", "&" becomes "%26", and
    // "é" becomes its UTF-8 bytes "%c3%a9".
    wizard->keywordField()->setText(QStringLiteral("tea & caf\u00e9"));
    wizard->serviceList()->setCurrentIndex(1);
    wizard->nextButton()->click();
    EXPECT_EQ(wizard->result(), 1);
    ASSERT_EQ(catalogue->channels.size(), 1u);
    EXPECT_EQ(catalogue->channels[0].url, u"http://127.0.0.1:1/blogsearch_feeds?q=tea+%26+caf%c3%a9&num=15&output=rss");
    EXPECT_EQ(catalogue->channels[0].groupId, groupId);
}

TEST_F(NewChannelWizardTest, TheFileChoicesHandOverToTheImport) {
    auto wizard = open();
    wizard->choice(2)->setChecked(true);
    wizard->nextButton()->click();
    EXPECT_TRUE(wizard->isVisible()); // a cancelled import leaves the wizard on page 0
    EXPECT_EQ(wizard->page(), 0);
    wizard->choice(3)->setChecked(true);
    importResult = true;
    wizard->nextButton()->click();
    EXPECT_EQ(wizard->result(), 1);
    ASSERT_EQ(imports.size(), 2u);
    // Choice 2 hands over an empty path and leaves the file open, while choice 3 names the list in
    // the install folder.
    EXPECT_TRUE(imports[0].isEmpty());
    EXPECT_EQ(imports[1].toStdU16String(), GetInstallDir() + u"\\channels.opml");
    // The program's own list of known channels is put there for it.
    OpmlEntryList known;
    EXPECT_TRUE(ReadOpmlFile(known, ToHostPath(imports[1].toStdU16String())));
    EXPECT_GE(known.size(), 10u);
}

} // namespace
