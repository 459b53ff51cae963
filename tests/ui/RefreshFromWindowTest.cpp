/*
 * Runs refreshes from the window's own commands against a small feed site and checks the requests
 * made, the state of the menus, the messages and the stored results. The run works in the
 * background, so tests start it with a command, wait until the window no longer reports
 * refreshing, and only then look at the outcome. The cases cover repeated requests, a refresh held
 * back by Manage Channels, failing channels, an empty catalogue and a store locked by someone
 * else.
 */
#include "RefreshFeedSite.h"
#include "StoreHolder.h"
#include "WindowFixture.h"

#include "store/CatalogueChannels.h"
#include "store/CatalogueItems.h"
#include "store/CatalogueStorage.h"
#include "store/ItemFiles.h"
#include "ui/frame/MenuTable.h"
#include "ui/refresh/RefreshController.h"

#include <QMenu>
#include <QThread>
#include <filesystem>

namespace {

using namespace fv::ui::command;

class RefreshFromWindowTest : public WindowFixture {
  protected:
    // A window whose catalogue has one channel on the site, never refreshed.
    void openWithChannel() {
        site_.serve("/feed", RssDocument("Site news", {{"First"}, {"Second"}}));
        open("qvga");
        fv::AddImportedChannel(window().catalogue(), u"", u"News", site_.url("/feed"));
        // The channel was put straight into the catalogue, so the tree has to be told to pick it
        // up.
        window().panes().rebuildTree();
    }
    bool refreshing() { return window().dispatch(IsRefreshing) != 0; }
    // Waits with the event loop running, which lets the window handle the end of the run.
    void waitUntilFinished() { QTRY_VERIFY_WITH_TIMEOUT(!refreshing(), 20000); }

    FeedSite site_;
};

TEST_F(RefreshFromWindowTest, TwoRequestsInARowStartOneRun) {
    openWithChannel();
    Gate gate;
    // The site holds its answer until the gate opens, so the first run is certain to be still
    // going when the second request and the menu checks come.
    site_.onRequest("/feed", [&gate] { gate.wait(); });
    run(RefreshAll);
    run(RefreshButton);
    EXPECT_TRUE(refreshing());
    EXPECT_TRUE(window().softKeys().animating());
    EXPECT_FALSE(item(Subscribe)->isEnabled());
    EXPECT_FALSE(item(ManageChannels)->isEnabled());
    // Greyed out in the menu, and refused however else it is asked for.
    run(ManageChannels);
    EXPECT_FALSE(window().manageChannels());
    // The gate opens only after the first request has arrived. A count still at 1 when the run has
    // finished shows that the second command started nothing.
    QTRY_COMPARE_WITH_TIMEOUT(site_.requests("/feed"), 1, 10000);
    gate.open();
    waitUntilFinished();
    EXPECT_EQ(site_.requests("/feed"), 1);
    EXPECT_FALSE(window().softKeys().animating());
    EXPECT_TRUE(item(Subscribe)->isEnabled());
    EXPECT_TRUE(window().softKeys().popup(ViewMenu)->actions()[fv::ui::kSortChannelsPosition]->isEnabled());
    // The visible window stays after its refresh.
    EXPECT_FALSE(window().shutDownDone());
}

TEST_F(RefreshFromWindowTest, NewItemsOfTheShownChannelReachItsListInModeOne) {
    openWithChannel();
    run(Mode2);
    window().panes().showChannel(0); // the panes may present it a moment later
    QTRY_COMPARE_WITH_TIMEOUT(window().catalogue().currentChannel, 0, 5000);
    run(RefreshAll);
    waitUntilFinished();
    const fv::ChannelCatalogue& catalogue = window().catalogue();
    QTRY_COMPARE_WITH_TIMEOUT(catalogue.items.size(), 2u, 5000);
    EXPECT_EQ(catalogue.items[0].title, u"First");
    // Merged into items_info.dt: a restart sees them too.
    const auto folder = root() / "Program Files" / "Lumvaleworks" / "feedVolta" / "Channels" /
                        std::filesystem::path(catalogue.channels[0].folderName);
    // New items pass through new_items.dt; once merged, that file must be gone, or they would be
    // waiting there still.
    EXPECT_FALSE(std::filesystem::exists(folder / "new_items.dt"));
    fv::FeedItemList stored;
    fv::LoadItemList(stored, folder / "items_info.dt");
    EXPECT_EQ(stored.size(), 2u);
}

TEST_F(RefreshFromWindowTest, LaunchWordWaitsWhileManageChannelsIsOpen) {
    openWithChannel();
    run(ManageChannels);
    // The launch request arrives while Manage Channels is open. It is kept, not dropped: nothing
    // is fetched during the wait, and leaving the mode lets the single refresh start.
    run(StartLaunchTimer, fv::ui::launchtimer::BasicRefresh);
    QTest::qWait(1600);
    EXPECT_FALSE(refreshing());
    EXPECT_EQ(site_.requests("/feed"), 0);
    run(LeaveManageChannels);
    QTRY_COMPARE_WITH_TIMEOUT(site_.requests("/feed"), 1, 5000);
    waitUntilFinished();
}

TEST_F(RefreshFromWindowTest, ChannelsThatFailedAreToldOnceTheRunHasFinished) {
    // Refuses connections, so the channel on it fails while "News" on the feed site succeeds.
    RefusingPort gone;
    struct Case {
        std::int32_t parameter;
        // Whether the failure is reported: a refresh the user asked for tells it, an automatic one
        // stays silent.
        bool told;
    } cases[] = {{0, true}, {fv::ui::command::AutomaticRefresh, false}};
    openWithChannel();
    fv::AddImportedChannel(window().catalogue(), u"", u"Gone", Ascii16(gone.url("/feed")));
    window().panes().rebuildTree();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        // Messages add up over both passes of the loop, so each pass compares with the count at
        // its own start.
        const std::size_t before = shownMessages().size();
        run(RefreshAll, c.parameter);
        waitUntilFinished();
        QTest::qWait(50); // the report follows the finished run
        if (!c.told) {
            EXPECT_EQ(shownMessages().size(), before);
            continue;
        }
        ASSERT_EQ(shownMessages().size(), before + 1);
        const QString shown = QString::fromStdU16String(shownMessages().back());
        EXPECT_TRUE(shown.startsWith(QStringLiteral("These channels could not be refreshed:"))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("\n\nGone: "))) << shown.toStdString();
        EXPECT_FALSE(shown.contains(QStringLiteral("News"))) << shown.toStdString();
    }
}

TEST_F(RefreshFromWindowTest, ARunWithoutChannelsFinishesAtOnce) {
    open("qvga");
    run(RefreshAll);
    waitUntilFinished();
    EXPECT_FALSE(window().softKeys().animating());
    EXPECT_TRUE(item(Subscribe)->isEnabled());
}

TEST_F(RefreshFromWindowTest, ALockedStoreNeitherHangsTheWindowNorLosesTheRefresh) {
    openWithChannel();
    // Groups and channels are written while the store is still free, so the lock meets an existing
    // store.
    ASSERT_TRUE(fv::SaveGroups(window().catalogue()));
    ASSERT_TRUE(fv::SaveChannels(window().catalogue()));
    // Messages are shown by the window's thread while the reporting thread waits, as in the program; the
    // window draws its header (which reads the catalogue) meanwhile.
    std::vector<std::u16string> told;
    fv::InstallMessageHandler([&](std::u16string_view text, std::u16string_view, fv::MessageIcon) {
        const auto show = [&, message = std::u16string(text)] {
            told.push_back(message);
            window().grab();
        };
        // A blocking queued call to the caller's own thread would wait for itself forever, so
        // messages from the window's thread are shown directly. Others wait until the window has
        // drawn, which would hang if the reporting thread still held a lock the drawing needs.
        if (QThread::currentThread() == window().thread())
            show();
        else
            QMetaObject::invokeMethod(&window(), show, Qt::BlockingQueuedConnection);
    });
    // Keeps the store locked from here to release(), across the whole run.
    StoreHolder holder(root() / "objectstore.db");
    ASSERT_TRUE(holder.held());

    run(RefreshAll);
    // The run's end saves the channels and waits a while for the store before it gives up.
    QTRY_COMPARE_WITH_TIMEOUT(told.size(), 1u, 30000);
    EXPECT_TRUE(QString::fromStdU16String(told[0]).startsWith(QStringLiteral("The channels could not be written to")))
        << QString::fromStdU16String(told[0]).toStdString();
    EXPECT_TRUE(QString::fromStdU16String(told[0]).contains(QStringLiteral("database is locked")));
    EXPECT_NE(window().catalogue().channels[0].lastRefresh.year, 0); // kept in memory

    // Once the store can be written again, the refresh reaches it.
    holder.release();
    run(Exit);
    EXPECT_TRUE(window().shutDownDone());
    // The save on exit succeeded, so no second message was added.
    EXPECT_EQ(told.size(), 1u);
    std::vector<fv::ChannelRecord> stored;
    ASSERT_TRUE(fv::LoadChannelRecords(stored));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_NE(stored[0].lastRefresh.year, 0);
}

} // namespace
