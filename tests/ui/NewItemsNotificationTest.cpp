// The desktop hears of the new items of a refresh nobody watched: the window's notifications on a desktop
// of their own (a private session bus with the notification service dunst).

#include "RefreshFeedSite.h"
#include "NotificationDesk.h"
#include "WindowFixture.h"

#include "desktop/DesktopNotifier.h"
#include "store/CatalogueChannels.h"
#include "store/NewItemsNotifySwitch.h"
#include "ui/refresh/NewItemsTally.h"

namespace {

using namespace fv::ui::command;

// The expected rows fix both the order and the cut-off. For A 2, B 5, C 2, D 1, E 2 the sum is 12.
// B leads, then A and C, which tie with E but were added earlier. E and D are folded into "and 2
// more".
TEST(NewItemsTally, CountsItemsAndChannelsAndNamesTheThreeWithTheMost) {
    const struct {
        std::vector<std::pair<std::u16string, std::int32_t>> channels;
        QString summary;
        QString body;
    } cases[] = {
        {{{u"News", 1}}, QStringLiteral("1 new item in 1 channel"), QStringLiteral("News (1)")},
        {{{u"News", 4}}, QStringLiteral("4 new items in 1 channel"), QStringLiteral("News (4)")},
        {{{u"A", 1}, {u"B", 3}}, QStringLiteral("4 new items in 2 channels"), QStringLiteral("B (3), A (1)")},
        {{{u"A", 2}, {u"B", 5}, {u"C", 2}, {u"D", 1}, {u"E", 2}},
         QStringLiteral("12 new items in 5 channels"),
         QStringLiteral("B (5), A (2), C (2) and 2 more")},
    };
    fv::ui::NewItemsTally tally;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.summary.toStdString());
        // One tally serves all cases, so begin must drop the counts of the case before; otherwise
        // the sums would run on.
        tally.begin(false);
        for (const auto& [title, count] : c.channels)
            tally.add(title, count);
        EXPECT_EQ(tally.summary(), c.summary);
        EXPECT_EQ(tally.body(), c.body);
    }
    // Starting again without adding anything leaves the tally empty, and the argument comes back
    // through automatic().
    tally.begin(true);
    EXPECT_TRUE(tally.empty());
    EXPECT_TRUE(tally.automatic());
}

class NewItemsNotificationTest : public WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        ASSERT_TRUE(desk.ready()) << "no Xvfb, dbus-daemon or dunst";
    }
    // The window was handed a bare pointer to the notifier, so it is torn down before the notifier
    // is destroyed.
    void TearDown() override {
        WindowFixture::TearDown();
        notifier.reset();
    }

    bool refreshing() { return window().dispatch(IsRefreshing) != 0; }

    // Declared before the notifier, so the desk is constructed first and destroyed last.
    NotificationDesk desk;
    std::unique_ptr<fv::desktop::DesktopNotifier> notifier = std::make_unique<fv::desktop::DesktopNotifier>();
    FeedSite site;
};

TEST_F(NewItemsNotificationTest, OnlyARefreshNobodyWatchedIsToldAndOnlyWhileSwitchedOn) {
    open("qvga");
    window().setDesktopNotifier(notifier.get());
    // The placeholder title gives way to the feed's own: the notifications are expected to say
    // Alpha and Beta.
    for (const char* path : {"/alpha", "/beta"})
        fv::AddImportedChannel(window().catalogue(), u"", u"Untitled", site.url(path));
    window().panes().rebuildTree();

    // The cases build on each other, since the catalogue keeps the items of earlier ones. In the
    // second, A1 and B1 are already known, which leaves A3, A4 and B2: 3 new items in 2 channels.
    // In the third only A5 is new. Reordering the rows changes the expected counts.
    const struct {
        const char* what;
        bool minimised;
        std::int32_t parameter;
        bool notify;
        std::vector<Item> alpha;
        std::vector<Item> beta;
        std::string summary; // empty: nothing is told
        std::string body;
    } cases[] = {
        {"the user's refresh in the shown window", false, 0, true, {{"A1"}, {"A2"}}, {{"B1"}}, "", ""},
        {"an automatic refresh", false, AutomaticRefresh, true, {{"A3"}, {"A4"}, {"A1"}}, {{"B2"}, {"B1"}},
         "3 new items in 2 channels", "Alpha (2), Beta (1)"},
        {"the user's refresh in the minimised window", true, 0, true, {{"A5"}, {"A3"}}, {{"B2"}},
         "1 new item in 1 channel", "Alpha (1)"},
        {"a refresh that brings nothing new", true, 0, true, {{"A5"}}, {{"B2"}}, "", ""},
        {"switched off", true, AutomaticRefresh, false, {{"A6"}}, {{"B3"}}, "", ""},
    };
    // Notifications expected so far, over all cases; the desk's list is never emptied.
    std::size_t told = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        site.serve("/alpha", RssDocument("Alpha", c.alpha));
        site.serve("/beta", RssDocument("Beta", c.beta));
        for (fv::ChannelRecord& channel : window().catalogue().channels)
            channel.lastRefresh = fv::SystemTime{}; // due again
        ASSERT_TRUE(fv::SetNotifiesAboutNewItems(c.notify));
        // Nothing restores the window afterwards, so the cases with a shown window have to come
        // first.
        if (c.minimised)
            window().showMinimized();
        run(RefreshAll, c.parameter);
        QTRY_VERIFY_WITH_TIMEOUT(!refreshing(), 20000);
        if (c.summary.empty()) {
            EXPECT_FALSE(notifier->pending());
        } else {
            // The notification arrives some time after the refresh has ended, so its arrival is
            // awaited before the newest entry is read.
            ASSERT_TRUE(QTest::qWaitFor([&] { return desk.received().size() > told; }, 10000));
            ++told;
            NotificationDesk::Notification notification = desk.received().back();
            EXPECT_EQ(notification["SUMMARY"], c.summary);
            EXPECT_EQ(notification["BODY"], c.body);
            // Taken back, so that a notification of the next case can only be a new one.
            notifier->close();
            QTRY_VERIFY_WITH_TIMEOUT(!notifier->pending(), 10000);
        }
        // Also holds silent cases to account: the count must not have moved.
        EXPECT_EQ(desk.received().size(), told);
        // The window went on as ever.
        EXPECT_FALSE(window().shutDownDone());
    }
}

} // namespace
