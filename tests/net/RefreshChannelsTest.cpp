// The channel refresh against feed sites served on 127.0.0.1, on a device root of its own.

#include "net/RefreshChannels.h"

#include "DeviceRoot.h"
#include "DeviceRootFixture.h"
#include "RefreshFeedSite.h"
#include "TinyProxy.h"
#include "net/ChannelHttpState.h"
#include "net/Connection.h"
#include "registry/Registry.h"
#include "store/AppSettings.h"
#include "store/Catalogue.h"
#include "store/CatalogueChannels.h"
#include "store/CatalogueGroups.h"
#include "store/CatalogueItems.h"
#include "store/CatalogueStorage.h"
#include "store/ItemFileFormat.h"
#include "store/ItemFiles.h"
#include "store/ItemImages.h"
#include "store/StorageLocation.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <chrono>
#include <memory>
#include <thread>
#include <string>
#include <utility>
#include <vector>

namespace fv {
namespace {

namespace fs = std::filesystem;

// One command the run gave its receiver. sent tells sendCommand, whose answer the run gets back,
// from postCommand. The defaulted comparison lets whole lists be compared, order included.
struct Command {
    std::uint16_t command;
    std::int32_t parameter;
    bool sent;
    bool operator==(const Command&) const = default;
};

// GoogleTest finds this function through the namespace of Command, so it must stay in it. A failed
// comparison then reads like "posted 111(0)" instead of a dump of bytes.
void PrintTo(const Command& command, std::ostream* out) {
    *out << (command.sent ? "sent " : "posted ") << command.command << "(" << command.parameter << ")";
}

// The names of the files in folder, sorted; none when it does not exist.
std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    // With an error_code a folder that does not exist gives an empty range; without it the
    // iterator would throw.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, and the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::string Utf8Url(const std::u16string& url) {
    return std::string(url.begin(), url.end()); // the addresses here are ASCII
}

// Stands in for the main window: records the commands and merges the new items they announce at once.
class MergingReceiver : public RefreshReceiver {
  public:
    // Takes a reference to the fixture's pointer, not its value: the receiver is constructed while
    // that pointer is still null, and SetUp fills it in later.
    explicit MergingReceiver(ChannelCatalogue*& catalogue) : catalogue_(catalogue) {}

    bool isVisible() const override { return visible; }
    // Merges before it returns, so a test finds the items in place without waiting. The shown
    // channel is looked up in the catalogue; for the other command the parameter is the channel's
    // index.
    void postCommand(std::uint16_t command, std::int32_t parameter) override {
        record({command, parameter, false});
        if (command == kShownChannelNewItemsCommand)
            MergeChannelItems(*catalogue_, catalogue_->currentChannel, false);
        else if (command == kChannelNewItemsCommand)
            MergeChannelItems(*catalogue_, parameter, false);
    }
    // The merge result goes back to the run as the answer. value() throws if the merge gave none,
    // which makes the test fail instead of passing on a false number. Other commands are answered
    // with 0.
    std::int32_t sendCommand(std::uint16_t command, std::int32_t parameter) override {
        record({command, parameter, true});
        if (command == kShownChannelNewItemsCommand)
            return MergeChannelItems(*catalogue_, catalogue_->currentChannel, false).value();
        return 0;
    }
    // The reason is narrowed character by character, which keeps ASCII text intact. The lock is
    // needed because a run may be on another thread than the test.
    void channelFailed(std::int32_t index, std::u16string_view reason) override {
        std::lock_guard<std::mutex> lock(mutex_);
        failures_.push_back(std::to_string(index) + ": " + std::string(reason.begin(), reason.end()));
    }
    void channelGotNewItems(std::int32_t index, std::int32_t count) override {
        std::lock_guard<std::mutex> lock(mutex_);
        newItems_.emplace_back(index, count);
    }

    // Returns a copy made under the lock, so callers can walk through it while a run goes on
    // recording.
    std::vector<Command> commands() {
        std::lock_guard<std::mutex> lock(mutex_);
        return commands_;
    }
    // "INDEX: REASON" of every channel that failed, the reason's ASCII.
    std::vector<std::string> failures() {
        std::lock_guard<std::mutex> lock(mutex_);
        return failures_;
    }
    // (index, count) of every channel that got new items, in the order they were told.
    std::vector<std::pair<std::int32_t, std::int32_t>> newItems() {
        // Reading empties the list: a second call gives what was told since the first. The
        // commands and failures, by contrast, pile up over all runs of a test.
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(newItems_, {});
    }
    // Works on the copy from commands(), which takes the lock itself. Holding mutex_ here as well
    // would deadlock, as a std::mutex can't be locked twice by one thread.
    std::vector<Command> commandsNumbered(std::uint16_t command) {
        std::vector<Command> result;
        for (const Command& entry : commands())
            if (entry.command == command)
                result.push_back(entry);
        return result;
    }

    bool visible = true;

  private:
    // The lock covers the recording alone and is free again before the caller starts to merge.
    void record(const Command& command) {
        std::lock_guard<std::mutex> lock(mutex_);
        commands_.push_back(command);
    }

    ChannelCatalogue*& catalogue_;
    std::mutex mutex_;
    std::vector<Command> commands_;
    std::vector<std::string> failures_;
    std::vector<std::pair<std::int32_t, std::int32_t>> newItems_;
};

// Counts how often the run was shown and keeps the counts and channels it showed.
class ProgressRecorder : public RefreshRunObserver {
  public:
    void showRun(RefreshRun&) override { ++shown; }
    // Copies the counts out of the run, because the tests look at them after it has ended.
    void runChanged(const RefreshRun& run) override {
        target = run.targetCount();
        done = run.doneCount();
        const std::u16string title = run.status().title;
        // A title is added when it differs from the one before it. Three channels in a row called
        // "Old title" therefore leave a single entry.
        if (!title.empty() && (titles.empty() || titles.back() != title))
            titles.push_back(title);
        // Called last, so a test's hook sees counts and titles that already include this change. A
        // hook may cancel the run from here.
        if (onChange)
            onChange(run);
    }
    void runEnded(const RefreshRun&) override { ++ended; }

    // Atomic because one test reads the count while the run is busy on its own thread. titles is a
    // plain vector and may be read once the run is over.
    std::atomic<int> shown{0};
    std::atomic<int> ended{0};
    std::atomic<std::int32_t> target{0};
    std::atomic<std::int32_t> done{0};
    std::vector<std::u16string> titles;
    std::function<void(const RefreshRun&)> onChange;
};

// Gives each test an empty catalogue on a fresh device root and one feed site. A test serves
// documents, adds channels, calls refresh() and then compares the catalogue, the files, the
// recorded commands and the requests the site counted.
class RefreshChannelsTest : public DeviceRootFixture {
  protected:
    void SetUp() override {
        DeviceRootFixture::SetUp();
        // This variable overrides the connection state. One left over from the environment could
        // end a run before it asks for anything.
        unsetenv("FEEDVOLTA_CONNECTION_STATUS");
        SetDefaultSettings(settings);
        // Pictures are switched off so that the request counts hold for feeds and icons; tests
        // about pictures switch them on.
        settings.loadImages = 0;
        owned = CreateCatalogue(settings);
        // The receiver reads this pointer when a command arrives, so it has to be set before the
        // first refresh.
        catalogue = owned.get();
    }
    void TearDown() override {
        unsetenv("FEEDVOLTA_CONNECTION_STATUS");
        // The catalogue goes while the device root it belongs to still exists.
        owned.reset();
        DeviceRootFixture::TearDown();
    }

    // Returns the index of the new channel, which is the last one. The title given here is a
    // placeholder that shows later whether the feed's title was taken over.
    std::int32_t addChannel(const std::u16string& url, const std::u16string& group = u"") {
        AddImportedChannel(*catalogue, group, u"Old title", url);
        return ChannelCount(*catalogue) - 1;
    }
    // Looked up again at each use, since the records may move when a channel is added.
    ChannelRecord& channel(std::int32_t index) { return catalogue->channels[index]; }

    // An index of -1 means all channels; with group set, the index is that of a group. The request
    // is left in the catalogue, where refreshChannels picks it up. Its fourth field, which forces
    // a refresh, is not set here.
    RefreshResult refresh(std::int32_t index = -1, bool group = false, bool background = false) {
        catalogue->refreshRequest = {index, group, background};
        return refreshChannels(*catalogue, receiver, &progress);
    }

    fs::path folder(std::int32_t index) {
        return ToHostPath(GetContentLocation() + u"\\Channels\\" + channel(index).folderName);
    }
    std::vector<std::u16string> itemTitles(std::int32_t index) {
        FeedItemList items;
        // The result is ignored on purpose of the callers: a channel without an item file gives an
        // empty list of titles, which some tests expect.
        LoadItemList(items, folder(index) / itemfile::kItemsInfoName);
        std::vector<std::u16string> titles;
        for (const FeedItem& item : items)
            titles.push_back(item.title.value_or(u""));
        return titles;
    }
    // Lets the next refresh take the channel again.
    void makeDue(std::int32_t index) { channel(index).lastRefresh = SystemTime{}; }

    AppSettings settings;
    std::unique_ptr<ChannelCatalogue> owned;
    ChannelCatalogue* catalogue = nullptr;
    MergingReceiver receiver{catalogue};
    ProgressRecorder progress;
    FeedSite site;
};

// One feed of each format goes through a whole run: documents, icons, items, commands and stored
// records are checked together, then a second run shows what is not fetched twice.
TEST_F(RefreshChannelsTest, RefreshesEveryChannelWithItsIconAndSavesThem) {
    site.serve("/rss/feed.xml", RssDocument("RSS channel", {{"R1"}, {"R2"}}));
    site.serve("/atom", AtomDocument("Atom channel", "A1"));
    site.serve("/rdf.xml", RdfDocument("RDF channel", "D1"));
    site.serve("/favicon.ico", kIconBytes, "image/x-icon");
    addChannel(site.url("/rss/feed.xml"));
    addChannel(site.url("/atom"));
    // The query belongs to the feed's address alone; the icon still comes from /favicon.ico of the
    // site.
    addChannel(site.url("/rdf.xml?x=1"), u"Group");
    // Makes the middle channel the shown one, so its new items take the other way, through the
    // receiver.
    catalogue->currentChannel = 1;

    EXPECT_EQ(refresh(), RefreshResult::Success);

    const std::u16string titles[] = {u"RSS channel", u"Atom channel", u"RDF channel"};
    const std::vector<std::u16string> items[] = {{u"R1", u"R2"}, {u"A1"}, {u"D1"}};
    for (std::int32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(channel(k).title, titles[k]);
        // A year of 0 is the mark of a channel that was not refreshed yet.
        EXPECT_NE(channel(k).lastRefresh.year, 0);
        EXPECT_FALSE(channel(k).allRead);
        EXPECT_EQ(ReadFileBytes(folder(k) / "favicon.ico"), kIconBytes);
        EXPECT_TRUE(fs::exists(folder(k) / "channel.xml"));
        EXPECT_EQ(itemTitles(k), items[k]);
    }
    // The three channels are of one site: one download of its icon serves them all.
    EXPECT_EQ(site.requests("/favicon.ico"), 1);
    EXPECT_NE(settings.lastRefresh.year, 0);
    EXPECT_EQ(progress.shown, 1);
    EXPECT_EQ(progress.ended, 1);
    EXPECT_EQ(progress.target, 3);
    EXPECT_EQ(progress.done, 3);
    EXPECT_EQ(progress.titles, (std::vector<std::u16string>{u"Old title"}));

    // Each channel was all read: its read state changed. The run merges the new items itself, except the
    // shown channel's, which the receiver merges as it reloads the list (111, waited for).
    const std::vector<Command> expected = {
        {kChannelReadStateCommand, 0, false},
        {kShownChannelNewItemsCommand, 0, true}, {kChannelReadStateCommand, 1, false},
        {kChannelReadStateCommand, 2, false},
        {kRefreshFinishedCommand, 1, true},
    };
    // Comparing the full list also catches a command that is missing, doubled or out of order.
    EXPECT_EQ(receiver.commands(), expected);

    // Read back from disk, to show that the run saved the records and did not just change them in
    // memory.
    std::vector<ChannelRecord> stored;
    ASSERT_TRUE(LoadChannelRecords(stored));
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[2].title, u"RDF channel");
    EXPECT_EQ(stored[2].lastRefresh, channel(2).lastRefresh);

    // An icon the channel has is not fetched again.
    for (std::int32_t k = 0; k < 3; ++k)
        makeDue(k);
    // The feeds are asked for a second time because makeDue cleared their refresh times. The icon
    // count stays at 1.
    EXPECT_EQ(refresh(), RefreshResult::Success);
    EXPECT_EQ(site.requests("/rss/feed.xml"), 2);
    EXPECT_EQ(site.requests("/favicon.ico"), 1);
    EXPECT_TRUE(messages().empty());
}

TEST_F(RefreshChannelsTest, EachChannelThatGotNewItemsIsToldWithTheirNumber) {
    using NewItems = std::vector<std::pair<std::int32_t, std::int32_t>>;
    site.serve("/a", RssDocument("A", {{"A1"}, {"A2"}, {"A3"}}));
    site.serve("/b", RssDocument("B", {{"B1"}}));
    site.serve("/c", RssDocument("C", {}));
    for (const char* path : {"/a", "/b", "/c"})
        addChannel(site.url(path));
    catalogue->currentChannel = 1; // the shown channel's items are merged by the receiver

    ASSERT_EQ(refresh(), RefreshResult::Success);
    // Channel 2 has an empty feed and is absent from the list, not present with a count of 0.
    EXPECT_EQ(receiver.newItems(), (NewItems{{0, 3}, {1, 1}}));

    // Known items are not new again, whatever the mode keeps of them; a channel with nothing new is not told.
    site.serve("/a", RssDocument("A", {{"A0"}, {"A1"}, {"A2"}, {"A3"}}));
    channel(0).refreshMode = RefreshMode::ClearRead;
    site.serve("/c", RssDocument("C", {{"C1"}, {"C2"}}));
    for (std::int32_t k = 0; k < 3; ++k)
        makeDue(k);
    ASSERT_EQ(refresh(), RefreshResult::Success);
    // Of the four items now in A, just A0 is unknown, so channel 0 is told with 1. Channel 1 has
    // nothing new, and channel 2 gets its first two items.
    EXPECT_EQ(receiver.newItems(), (NewItems{{0, 1}, {2, 2}}));
}

TEST_F(RefreshChannelsTest, AFeedAtTheSiteRootGetsItsIconBesideIt) {
    site.serve("/", RssDocument("Root", {{"I1"}}));
    site.serve("/favicon.ico", kIconBytes, "image/x-icon");
    std::u16string url = site.url("/");
    url.pop_back(); // "http://127.0.0.1:port": no path at all
    addChannel(url);
    EXPECT_EQ(refresh(0), RefreshResult::Success);
    EXPECT_EQ(ReadFileBytes(folder(0) / "favicon.ico"), kIconBytes);
}

TEST_F(RefreshChannelsTest, TheFeedsTtlBecomesTheIntervalOnlyWhereItFollowedTheOldTtl) {
    // The feed names a ttl of 30 minutes, so in each case below the stored ttl ends at 30,
    // whatever happens to the interval.
    site.serve("/feed", RssDocument("T", {{"I1"}}, 30));
    struct Case {
        std::int32_t interval;
        std::int32_t lastTtl;
        std::int32_t intervalAfter;
    };
    const Case cases[] = {
        {0, 60, 30},  // 0 takes the stored ttl, 60, which then follows the feed
        {60, 60, 30}, // equal to the old ttl: follows
        {45, 60, 45}, // set by the user: stays
    };
    for (const Case& c : cases) {
        // Every case gets a channel of its own, and the refresh is limited to that index, so
        // earlier cases have no influence.
        const std::int32_t index = addChannel(site.url("/feed"));
        channel(index).refreshInterval = c.interval;
        channel(index).lastTtl = c.lastTtl;
        EXPECT_EQ(refresh(index), RefreshResult::Success);
        EXPECT_EQ(channel(index).refreshInterval, c.intervalAfter) << c.interval;
        EXPECT_EQ(channel(index).lastTtl, 30) << c.interval;
    }
}

// Walks along the border between due and not due. With an interval of 10, a refresh 10 minutes ago
// is still recent enough, and one 11 minutes ago is not.
TEST_F(RefreshChannelsTest, SkipsChannelsThatAreNotDue) {
    site.serve("/feed", RssDocument("T", {{"I1"}}));
    const SystemTime now = GetLocalTime();
    FileTime nowFile = 0;
    ASSERT_TRUE(SystemTimeToFileTime(now, nowFile));
    // Steps back from the fixed time by converting to file time. The sum is signed so that
    // negative minutes work: minutesAgo(-30) lies half an hour ahead.
    const auto minutesAgo = [&](std::int64_t minutes) {
        SystemTime time;
        FileTimeToSystemTime(static_cast<FileTime>(static_cast<std::int64_t>(nowFile) -
                                                   minutes * static_cast<std::int64_t>(kFileTimePerMinute)),
                             time);
        return time;
    };
    struct Case {
        const char* what;
        SystemTime lastRefresh;
        std::int32_t interval;
        bool refreshed;
    };
    // A last refresh in the future counts as due. Otherwise a clock that was once wrong could keep
    // a channel from being refreshed for a long time.
    const Case cases[] = {
        {"never refreshed", SystemTime{}, 60, true},
        {"just now, interval 0", now, 0, false},
        {"10 minutes ago, interval 60", minutesAgo(10), 60, false},
        {"10 minutes ago, interval 10", minutesAgo(10), 10, false},
        {"11 minutes ago, interval 10", minutesAgo(11), 10, true},
        {"in the future", minutesAgo(-30), 60, true},
    };
    for (const Case& c : cases) {
        const std::int32_t index = addChannel(site.url("/feed"));
        channel(index).lastRefresh = c.lastRefresh;
        channel(index).refreshInterval = c.interval;
        // An interval of 0 falls back on the stored ttl. Setting both alike keeps the interval of
        // the case in force, also for 0.
        channel(index).lastTtl = c.interval;
        // The site counts requests over the whole test, so the difference is what belongs to this
        // case.
        const int before = site.requests("/feed");
        EXPECT_EQ(refresh(index), RefreshResult::Success) << c.what;
        EXPECT_EQ(site.requests("/feed") - before, c.refreshed ? 1 : 0) << c.what;
        // A skipped channel is part of the target but not of the done count: 0 of 1 instead of 1
        // of 1.
        EXPECT_EQ(progress.done, c.refreshed ? 1 : 0) << c.what;
        EXPECT_EQ(progress.target, 1) << c.what;
    }
}

TEST_F(RefreshChannelsTest, AGroupRefreshCountsAndTakesOnlyThatGroup) {
    site.serve("/a", RssDocument("A", {{"I1"}}));
    site.serve("/b", RssDocument("B", {{"I1"}}));
    addChannel(site.url("/a"), u"First");
    addChannel(site.url("/b"), u"Second");
    addChannel(site.url("/a"), u"First");
    addChannel(site.url("/b"));
    // A refresh takes the position of the group, while the channel stores the group's id, so the
    // id is translated first.
    const std::int32_t first = GroupIndexOfId(*catalogue, channel(0).groupId);

    EXPECT_EQ(refresh(first, true), RefreshResult::Success);
    // Channels 0 and 2 are in the group. They share an address, which is therefore requested
    // twice.
    EXPECT_EQ(progress.target, 2);
    EXPECT_EQ(progress.done, 2);
    EXPECT_EQ(site.requests("/a"), 2);
    EXPECT_EQ(site.requests("/b"), 0);

    // The group count is one past the last valid index. Such a request ends as a success with
    // nothing to do.
    EXPECT_EQ(refresh(GroupCount(*catalogue), true), RefreshResult::Success); // no such group
    EXPECT_EQ(progress.target, 0);
    EXPECT_EQ(site.requests("/b"), 0);
}

// The refresh mode decides what a refresh keeps: the channel's own, or the default for mode 0.
struct ModeCase {
    RefreshMode channelMode;
    // Where the channel has a mode of its own, this default is chosen to give another result, so a
    // run that used the wrong one of the two would be noticed.
    std::uint8_t defaultMode;
    std::vector<std::u16string> itemsAfter;
    bool clearAll;
};

class RefreshModeTest : public RefreshChannelsTest, public testing::WithParamInterface<ModeCase> {};

// After the first refresh the channel holds A and B, and A is then read. Synchronize follows the
// new document and gives C, A. ClearRead drops the read A, keeps B and gives C, B. ClearAll
// empties the list and gives C alone: A is known from before and is not new again.
TEST_P(RefreshModeTest, SecondRefreshKeepsWhatTheModeKeeps) {
    site.serve("/feed", RssDocument("T", {{"A"}, {"B"}}));
    const std::int32_t index = addChannel(site.url("/feed"));
    channel(index).refreshMode = GetParam().channelMode;
    settings.defaultRefreshMode = GetParam().defaultMode;
    ASSERT_EQ(refresh(index), RefreshResult::Success);
    ASSERT_EQ(itemTitles(index), (std::vector<std::u16string>{u"A", u"B"}));

    // A is read, B unread; the next document has C and A.
    catalogue->currentChannel = index;
    // Items are marked by their position in the loaded list of the current channel, so the list
    // has to be loaded first. Position 0 is A.
    ASSERT_TRUE(LoadCurrentItems(*catalogue));
    SetItemRead(*catalogue, 0, false);
    site.serve("/feed", RssDocument("T", {{"C"}, {"A"}}));
    makeDue(index);
    // Both runs must succeed before the lists are compared, or a leftover of the first could pass
    // for the result of the second.
    ASSERT_EQ(refresh(index), RefreshResult::Success);
    EXPECT_EQ(itemTitles(index), GetParam().itemsAfter);
    EXPECT_FALSE(channel(index).allRead);
    // The channel was not all read; only "Clear all feeds" announces its read state all the same.
    EXPECT_EQ(receiver.commandsNumbered(kChannelReadStateCommand).size(), GetParam().clearAll ? 2u : 1u);
}

// The defaults 1, 2 and 3 act like Synchronize, ClearRead and ClearAll, as the item lists of the
// Default rows show.
INSTANTIATE_TEST_SUITE_P(Modes, RefreshModeTest,
                         testing::Values(ModeCase{RefreshMode::Synchronize, 3, {u"C", u"A"}, false},
                                         ModeCase{RefreshMode::Default, 1, {u"C", u"A"}, false},
                                         ModeCase{RefreshMode::Default, 2, {u"C", u"B"}, false},
                                         ModeCase{RefreshMode::ClearRead, 1, {u"C", u"B"}, false},
                                         ModeCase{RefreshMode::ClearAll, 1, {u"C"}, true},
                                         ModeCase{RefreshMode::Default, 3, {u"C"}, true}));

TEST_F(RefreshChannelsTest, PicturesOfNewItemsAreStoredBesideThemWhenAsked) {
    site.serve("/pictures/a.jpg", "JPEG bytes", "image/jpeg");
    const std::u16string pictureUrl = site.url("/pictures/a.jpg");
    const std::string picture = "<img src=\"" + std::string(pictureUrl.begin(), pictureUrl.end()) + "\">";
    site.serve("/feed", RssDocument("T", {{"With picture", "See " + picture}}));
    // Without pictures first, then with them, each time in a new channel. The item is thus new in
    // both rounds, and the single request at the end belongs to the second.
    for (const bool loadImages : {false, true}) {
        settings.loadImages = loadImages ? 1 : 0;
        const std::int32_t index = addChannel(site.url("/feed"));
        ASSERT_EQ(refresh(index), RefreshResult::Success);

        FeedItemList items;
        ASSERT_TRUE(LoadItemList(items, folder(index) / itemfile::kItemsInfoName));
        ASSERT_EQ(items.size(), 1u);
        const std::u16string description =
            ReadItemDescription(folder(index) / itemfile::kItemsInfoName, items[0].descriptionOffset).value();
        const std::size_t reference = description.find(kLocalImagePrefix);
        if (!loadImages) {
            // With loading switched off the description keeps the picture's own address.
            EXPECT_EQ(reference, std::u16string::npos);
            EXPECT_NE(description.find(pictureUrl), std::u16string::npos);
            continue;
        }
        // "-?-", the channel's number, "_", a sequence number, ".jpg": a file of the channel's folder.
        ASSERT_NE(reference, std::u16string::npos) << std::string(description.begin(), description.end());
        // The name runs from the prefix to the end of ".jpg". In "-?-2_0.jpg" the ending starts 6
        // characters after the prefix does, and 6 + 4 gives the length of 10.
        const std::u16string name =
            description.substr(reference, description.find(u".jpg", reference) + 4 - reference);
        // The number in the name is one more than the index: the channel at index 1 has references
        // starting with "-?-2_".
        EXPECT_TRUE(name.starts_with(u"-?-" + Ascii16(std::to_string(index + 1) + "_")));
        fs::path picturePath;
        // Turns the reference back into a path, the way from the text to the stored file.
        ASSERT_TRUE(localImagePath(name, folder(index), picturePath));
        EXPECT_EQ(ReadFileBytes(picturePath), "JPEG bytes");
    }
    EXPECT_EQ(site.requests("/pictures/a.jpg"), 1);
}

TEST_F(RefreshChannelsTest, ErrorPagesAreNeverStoredAsPicturesOrIcons) {
    settings.loadImages = 1;
    // The picture and the icon are answered 404 with an HTML page.
    const std::string missing = Utf8Url(site.url("/missing.jpg"));
    // Nothing is served for the picture, and nothing for the icon either, so the site answers both
    // with its error page.
    site.serve("/feed", RssDocument("T", {{"I1", "<img src=\"" + missing + "\">"}}));
    const std::int32_t index = addChannel(site.url("/feed"));

    EXPECT_EQ(refresh(index), RefreshResult::Success);
    // A missing picture or icon does not make the channel a failed one.
    EXPECT_TRUE(receiver.failures().empty());
    for (const auto& file : fs::directory_iterator(folder(index)))
        EXPECT_FALSE(file.path().extension() == ".jpg" || file.path().extension() == ".ico") << file.path();
    FeedItemList items;
    ASSERT_TRUE(LoadItemList(items, folder(index) / itemfile::kItemsInfoName));
    ASSERT_EQ(items.size(), 1u);
    const std::u16string description =
        ReadItemDescription(folder(index) / itemfile::kItemsInfoName, items[0].descriptionOffset).value();
    // The text keeps the address, so it does not refer to a file that is not there.
    EXPECT_NE(description.find(site.url("/missing.jpg")), std::u16string::npos);

    // The icon is asked for again: no page stands in for it.
    makeDue(index);
    EXPECT_EQ(refresh(index), RefreshResult::Success);
    // One request for each of the two refreshes.
    EXPECT_EQ(site.requests("/favicon.ico"), 2);
}

// Small limits through the registry: what goes over one is not kept, and the channel is told as failed.
TEST_F(RefreshChannelsTest, WhatGoesOverALimitFailsTheChannel) {
    ASSERT_TRUE(SetDword(RegistryRoot::LocalMachine, kProgramKey, kDocumentSizeLimitValue, 2000));
    ASSERT_TRUE(SetDword(RegistryRoot::LocalMachine, kProgramKey, kPictureSizeLimitValue, 1000));
    ASSERT_TRUE(SetDword(RegistryRoot::LocalMachine, kProgramKey, kIconSizeLimitValue, 100));
    settings.loadImages = 1;
    // One byte over the limit of 1000, while the small picture has exactly 1000 and is allowed:
    // the limit itself still fits.
    site.serve("/big.jpg", std::string(1001, 'j'), "image/jpeg");
    site.serve("/small.jpg", std::string(1000, 'j'), "image/jpeg");
    const std::string big = Utf8Url(site.url("/big.jpg"));
    const std::string small = Utf8Url(site.url("/small.jpg"));
    site.serve("/pictures",
               RssDocument("P", {{"I1", "<img src=\"" + big + "\"><img src=\"" + small + "\">"}}));
    // The description alone has 2000 characters, so the markup around it takes the document over
    // its limit.
    site.serve("/large", RssDocument("L", {{"I1", std::string(2000, 'd')}}));
    site.serve("/icon/feed", RssDocument("I", {{"I1"}}));
    site.serve("/favicon.ico", std::string(101, 'i'), "image/x-icon");
    struct Case {
        std::u16string url;
        std::string failure;
        // Pictures and icons are extras: going over their limits loses the extra, while the items
        // stay. A document over its limit brings no items and no refresh time.
        bool itemsKept;
    };
    const Case cases[] = {
        {site.url("/pictures"), "picture " + big + ": larger than the limit of 1000 bytes", true},
        {site.url("/icon/feed"), "favicon.ico: larger than the limit of 100 bytes", true},
        {site.url("/large"), "larger than the limit of 2000 bytes", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        const std::int32_t index = addChannel(c.url);
        EXPECT_EQ(refresh(index), RefreshResult::SomeChannelsFailed);
        // The reason names the part that was too large and its limit. For the document itself no
        // part is named.
        EXPECT_EQ(receiver.failures().back(), std::to_string(index) + ": " + c.failure);
        EXPECT_EQ(itemTitles(index).size(), c.itemsKept ? 1u : 0u);
        EXPECT_EQ(channel(index).lastRefresh.year != 0, c.itemsKept);
        EXPECT_FALSE(fs::exists(folder(index) / "favicon.ico"));
        // No file of 1001 bytes may remain, under any name, which covers a picture kept under a
        // temporary name.
        for (const auto& file : fs::directory_iterator(folder(index)))
            EXPECT_NE(fs::file_size(file.path()), 1001u) << file.path();
    }
    EXPECT_EQ(site.requests("/small.jpg"), 1); // the next picture is still fetched
}

TEST_F(RefreshChannelsTest, AForcedRefreshTakesAChannelThatIsNotDue) {
    site.serve("/feed", RssDocument("T", {{"I1"}}));
    const std::int32_t index = addChannel(site.url("/feed"));
    EXPECT_EQ(refresh(index), RefreshResult::Success);
    // The channel was refreshed a moment ago, so this run succeeds without a request, as the count
    // of 1 shows.
    EXPECT_EQ(refresh(index), RefreshResult::Success);
    EXPECT_EQ(site.requests("/feed"), 1);
    // The fourth field forces the refresh. refresh() does not set it, so the request is written
    // here by hand.
    catalogue->refreshRequest = {index, false, false, true};
    EXPECT_EQ(refreshChannels(*catalogue, receiver, &progress), RefreshResult::Success);
    EXPECT_EQ(site.requests("/feed"), 2);
    // A forced channel counts as done, unlike one that is skipped.
    EXPECT_EQ(progress.done, 1);
}

// No request goes to a host the user did not choose: without a test address the proxy is tried with
// the address of the first channel the run fetches.
TEST_F(RefreshChannelsTest, TheProxyIsTestedWithTheFirstChannelsOwnAddress) {
    TinyProxy proxy{"feeder", "s3cret"};
    if (!proxy.installed())
        GTEST_SKIP() << "tinyproxy is not installed";
    ASSERT_TRUE(proxy.listening());
    site.serve("/a", RssDocument("A", {{"I1"}}));
    site.serve("/b", RssDocument("B", {{"I1"}}));
    site.serve("/test", "answer");
    addChannel(site.url("/a"));
    // The second channel is the one refreshed, so that a test with the first address of the
    // catalogue, rather than of the run, would show up in the requests for /a.
    const std::int32_t second = addChannel(site.url("/b"));
    settings.useProxy = 1;
    settings.proxyServer = u"127.0.0.1";
    settings.proxyPort = proxy.port();
    settings.proxyUser = u"feeder";
    settings.proxyPassword = u"s3cret";

    EXPECT_EQ(refresh(second), RefreshResult::Success);
    EXPECT_EQ(site.requests("/b"), 2); // the proxy test, then the download
    EXPECT_EQ(site.requests("/a"), 0);

    ASSERT_TRUE(
        SetString(RegistryRoot::LocalMachine, kProgramKey, kConnectionTestUrlValue, site.url("/test")));
    // With a test address set, the proxy is tried there. The feed is then asked for once, which
    // takes its count from 2 to 3.
    makeDue(second);
    EXPECT_EQ(refresh(second), RefreshResult::Success);
    EXPECT_EQ(site.requests("/test"), 1);
    EXPECT_EQ(site.requests("/b"), 3);
    EXPECT_TRUE(messages().empty());
}

TEST_F(RefreshChannelsTest, AnHtmlPageInARefreshOfAllChannelsIsPassedOverQuietly) {
    site.serve("/page", kHtmlPage, "text/html");
    site.serve("/feed", RssDocument("Feed", {{"I1"}}, 30));
    site.serve("/favicon.ico", kIconBytes, "image/x-icon");
    addChannel(site.url("/page"));
    addChannel(site.url("/feed"));

    // One page that is not a feed decides the result of the whole run, although the other channel
    // was refreshed.
    EXPECT_EQ(refresh(), RefreshResult::NotAFeed);
    EXPECT_TRUE(messages().empty());
    // The failed channel stays as it was, so it is due again at the next run.
    EXPECT_EQ(channel(0).lastRefresh.year, 0);
    EXPECT_EQ(channel(0).title, u"Old title");
    EXPECT_FALSE(fs::exists(folder(0) / "favicon.ico"));
    // The page does not keep the next channel from its refresh time, icon and ttl.
    EXPECT_NE(channel(1).lastRefresh.year, 0);
    EXPECT_TRUE(fs::exists(folder(1) / "favicon.ico"));
    EXPECT_EQ(channel(1).lastTtl, 30);
    // In a run over all channels a page that is passed over counts as done, so the count reaches
    // its target.
    EXPECT_EQ(progress.done, 2);
}

TEST_F(RefreshChannelsTest, ChannelsOfOneSiteShareItsIconWhateverBecameOfTheFirstOnesDownload) {
    site.serve("/page", kHtmlPage, "text/html");
    site.serve("/a", RssDocument("A", {{"A1"}}));
    site.serve("/b", RssDocument("B", {{"B1"}}));
    site.serve("/favicon.ico", kIconBytes, "image/x-icon");
    // A second site that serves feeds but no icon, to compare a shared failure with a shared icon.
    FeedSite iconless;
    iconless.serve("/c", RssDocument("C", {{"C1"}}));
    iconless.serve("/d", RssDocument("D", {{"D1"}}));
    // The page's icon download is thrown away with its turn; the next channel of its site fetches the
    // icon again and the one after copies that.
    for (const std::u16string& url : {site.url("/page"), site.url("/a"), site.url("/b"), iconless.url("/c"),
                                      iconless.url("/d")})
        addChannel(url);

    EXPECT_EQ(refresh(), RefreshResult::NotAFeed);
    EXPECT_FALSE(fs::exists(folder(0) / "favicon.ico"));
    for (std::int32_t k : {1, 2})
        EXPECT_EQ(ReadFileBytes(folder(k) / "favicon.ico"), kIconBytes);
    // One request was made for the page's channel and one for the first real feed; the second feed
    // made none.
    EXPECT_EQ(site.requests("/favicon.ico"), 2);
    // A site without an icon is asked once: its answer holds for its other channels.
    EXPECT_EQ(iconless.requests("/favicon.ico"), 1);
    // The missing icon takes nothing else from these channels: their items are there.
    for (std::int32_t k : {3, 4}) {
        EXPECT_FALSE(fs::exists(folder(k) / "favicon.ico"));
        EXPECT_EQ(itemTitles(k).size(), 1u);
    }
    // Only the page failed: an icon a site does not have fails no channel.
    EXPECT_EQ(receiver.failures(), std::vector<std::string>{"0: not a feed"});
}

TEST_F(RefreshChannelsTest, AnHtmlPageInARefreshOfOneChannelIsReportedOnce) {
    site.serve("/page", kHtmlPage, "text/html");
    addChannel(site.url("/page"));
    addChannel(site.url("/page"));

    // The user asked for this one channel, so here a message tells them, where a run over all
    // channels stays quiet.
    EXPECT_EQ(refresh(0), RefreshResult::NotAFeed);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, u"Error in file struct.");
    EXPECT_EQ(messages()[0].caption, u"feedVolta");
    EXPECT_EQ(messages()[0].icon, MessageIcon::Warning);
    // The run ends at the failed channel without counting it, unlike a run over all channels.
    EXPECT_EQ(progress.done, 0);

    // The last channel still titled with its address looks just added: its adder reports it.
    channel(1).title = channel(1).url;
    // Same page and same result as before; the message count still at 1 shows that this time
    // nothing was said.
    EXPECT_EQ(refresh(1), RefreshResult::NotAFeed);
    EXPECT_EQ(messages().size(), 1u);
}

TEST_F(RefreshChannelsTest, AddChannelRefreshesTheNewChannelAtOnce) {
    site.serve("/feed", RssDocument("New channel", {{"I1"}, {"I2"}}));
    // newChannelRefresh wraps the receiver and the observer into the step AddChannel uses to fetch
    // the new channel, so both see the run like any other.
    const int result = AddChannel(*catalogue, site.url("/feed"), 0, newChannelRefresh(receiver, &progress));
    EXPECT_EQ(result, 0);
    ASSERT_EQ(ChannelCount(*catalogue), 1);
    // The title comes from the feed, as none was given when the channel was added.
    EXPECT_EQ(channel(0).title, u"New channel");
    EXPECT_EQ(itemTitles(0), (std::vector<std::u16string>{u"I1", u"I2"}));
}

TEST_F(RefreshChannelsTest, AddChannelFailsForAnAddressThatGivesNoFeed) {
    site.serve("/page", kHtmlPage, "text/html");
    RefusingPort refused;
    struct Case {
        const char* what;
        std::u16string url;
        int result;
    };
    // The results tell two failures apart: 1 for a document that arrived but is no feed, 2 for an
    // address that gave no document.
    const Case cases[] = {
        {"an HTML page", site.url("/page"), 1},
        {"a refused connection", Ascii16("http://127.0.0.1:" + std::to_string(refused.port()) + "/feed"), 2},
        {"an address no client can fetch", u"nosuchscheme://127.0.0.1/feed", 2},
    };
    for (const Case& c : cases) {
        const int result = AddChannel(*catalogue, c.url, 0, newChannelRefresh(receiver, &progress));
        EXPECT_EQ(result, c.result) << c.what;
        // The record of the failed channel is still the last one in the catalogue, so it can be
        // looked at here. Its folder does not exist.
        const std::int32_t index = ChannelCount(*catalogue) - 1;
        EXPECT_FALSE(fs::exists(folder(index))) << c.what;
        EXPECT_EQ(channel(index).lastRefresh.year, 0) << c.what;
    }
    EXPECT_TRUE(messages().empty());

    // For a channel that exists already, only a failed connection counts as one; another failure is
    // told with its reason.
    const std::int32_t existing = addChannel(u"nosuchscheme://127.0.0.1/feed");
    // An unsupported scheme fails in the client before any connection is tried, so it is a failure
    // of this channel and not of the connection.
    EXPECT_EQ(refresh(existing), RefreshResult::SomeChannelsFailed);
    EXPECT_EQ(receiver.failures().back(), std::to_string(existing) +
                                              ": only http and https addresses are fetched (Protocol "
                                              "\"nosuchscheme\" not supported or disabled in libcurl)");
    const std::int32_t unreachable =
        addChannel(Ascii16("http://127.0.0.1:" + std::to_string(refused.port()) + "/feed"));
    // The port refuses, which is a failed connection, so the run reports that instead of a failed
    // channel.
    EXPECT_EQ(refresh(unreachable), RefreshResult::ConnectionFailed);
}

TEST_F(RefreshChannelsTest, WithoutAConnectionNothingIsTouched) {
    site.serve("/feed", RssDocument("T", {{"I1"}}));
    addChannel(site.url("/feed"));
    struct Case {
        const char* status;
        bool visible;
    };
    // A failure, and a connection still pending while nobody watches: both end the run at once.
    for (const Case& c : {Case{"0x40", true}, Case{"0x21", false}}) {
        // The last argument lets the second case replace the value of the first.
        setenv("FEEDVOLTA_CONNECTION_STATUS", c.status, 1);
        receiver.visible = c.visible;
        // Each run ends before its first request, so the counts and times checked after the loop
        // cover both.
        EXPECT_EQ(refresh(), RefreshResult::ConnectionFailed) << c.status;
    }
    EXPECT_EQ(site.requests("/feed"), 0);
    EXPECT_EQ(channel(0).lastRefresh.year, 0);
    EXPECT_EQ(settings.lastRefresh.year, 0);
    // The end is announced even though nothing was refreshed. Its parameter is 0 here, while runs
    // that got as far as the channels give 1.
    EXPECT_EQ(receiver.commands(),
              (std::vector<Command>{{kRefreshFinishedCommand, 0, true}, {kRefreshFinishedCommand, 0, true}}));
    EXPECT_EQ(progress.shown, 1); // the run nobody watches is not shown
}

TEST_F(RefreshChannelsTest, NoChannelsEndsWithoutARun) {
    EXPECT_EQ(refresh(), RefreshResult::Success);
    // Whoever waits for the end of a refresh still hears of it, although there was nothing to run
    // and nothing was shown.
    EXPECT_EQ(receiver.commands(), (std::vector<Command>{{kRefreshFinishedCommand, 0, true}}));
    EXPECT_EQ(progress.shown, 0);
}

TEST_F(RefreshChannelsTest, ABackgroundRefreshIsNotShown) {
    site.serve("/feed", RssDocument("T", {{"I1"}}));
    addChannel(site.url("/feed"));
    EXPECT_EQ(refresh(-1, false, true), RefreshResult::Success);
    EXPECT_EQ(progress.shown, 0);
    // The observer is not asked to show the run but still receives its changes, so the count is
    // there.
    EXPECT_EQ(progress.done, 1);
}

TEST_F(RefreshChannelsTest, StoppingTheRunLeavesTheRemainingChannelsAsTheyWere) {
    site.serve("/a", RssDocument("A", {{"I1"}}));
    site.serve("/b", RssDocument("B", {{"I1"}}));
    addChannel(site.url("/a"));
    addChannel(site.url("/b"));

    // Stopped while the first document downloads: it is not kept, nothing after it is kept either (the
    // next one may have been downloading ahead).
    site.onRequest("/a", [] { cancelCurrentRun(); });
    // Stopping is not a failure: the result is the same as for a run that finished.
    EXPECT_EQ(refresh(), RefreshResult::Success);
    EXPECT_EQ(FilesIn(folder(1)), std::vector<std::string>{});
    // Neither the document nor a refresh time may remain, so the channel is due again and the next
    // run below can take it.
    EXPECT_FALSE(fs::exists(folder(0) / "channel.xml"));
    EXPECT_EQ(channel(0).lastRefresh.year, 0);
    EXPECT_EQ(progress.done, 0);
    // The end of the run still comes, with the records saved.
    EXPECT_EQ(receiver.commands(), (std::vector<Command>{{kRefreshFinishedCommand, 1, true}}));
    std::vector<ChannelRecord> stored;
    EXPECT_TRUE(LoadChannelRecords(stored));

    // Stopped as the second channel comes up: the first is done.
    site.onRequest("/a", {});
    // Both channels start with the same title, so the count is needed to tell them apart: at 1 the
    // first is done and the title is that of the second.
    progress.onChange = [](const RefreshRun& run) {
        if (run.status().title == u"Old title" && run.doneCount() == 1)
            cancelCurrentRun();
    };
    EXPECT_EQ(refresh(), RefreshResult::Success);
    // The channel finished before the stop keeps its result; the stop does not undo it.
    EXPECT_NE(channel(0).lastRefresh.year, 0);
    EXPECT_EQ(channel(1).lastRefresh.year, 0);
    EXPECT_EQ(FilesIn(folder(1)), std::vector<std::string>{});
}

TEST_F(RefreshChannelsTest, ARefreshRequestedDuringARunShowsThatRunAgain) {
    site.serve("/a", RssDocument("A", {{"I1"}}));
    site.serve("/b", RssDocument("B", {{"I1"}}));
    addChannel(site.url("/a"));
    addChannel(site.url("/b"));
    // Two gates hold the run at a known point: arrived opens when the first request has reached
    // the server, and release keeps the answer back until the test has made its other requests.
    Gate arrived;
    Gate release;
    site.onRequest("/a", [&] {
        arrived.open();
        release.wait();
    });
    catalogue->refreshRequest = {0, false, false};
    // The run works on the catalogue, the receiver and the observer of this fixture, so the test
    // has to wait for its result before it ends.
    std::future<RefreshResult> running = startRefreshThread(*catalogue, receiver, &progress);
    // Without this wait the next refresh could come before the run has started and become a run of
    // its own.
    arrived.wait();

    // The second request changes nothing of the run in progress.
    EXPECT_EQ(refresh(-1), RefreshResult::Success);
    // Once for the run itself and once more for the request that found it busy.
    EXPECT_EQ(progress.shown, 2);
    EXPECT_EQ(refresh(-1, false, true), RefreshResult::Success); // in the background: not shown
    EXPECT_EQ(progress.shown, 2);
    // Must come before get(): the run is waiting for this answer, and get() is waiting for the
    // run.
    release.open();
    EXPECT_EQ(running.get(), RefreshResult::Success);
    // The later request wrote "all channels" into the catalogue while the run was under way. The
    // run kept to its own channel and did not ask for /b.
    EXPECT_EQ(site.requests("/b"), 0);
    // The two requests made during the run announce no end of their own.
    EXPECT_EQ(receiver.commandsNumbered(kRefreshFinishedCommand).size(), 1u);
}

// The commands the run gave for the channel at index, in order.
std::vector<std::uint16_t> CommandsFor(MergingReceiver& receiver, std::int32_t index) {
    std::vector<std::uint16_t> numbers;
    // The finishing command is left out because its parameter is no channel index: its 1 would
    // otherwise be taken for the channel at index 1.
    for (const Command& entry : receiver.commands())
        if (entry.parameter == index && entry.command != kRefreshFinishedCommand)
            numbers.push_back(entry.command);
    return numbers;
}

TEST_F(RefreshChannelsTest, ANotModifiedDocumentIsReadAgainAsIfItHadJustBeenDownloaded) {
    // The same document from a server that keeps no validators and from one that answers 304, in every
    // refresh mode: both channels end alike.
    site.serve("/plain", RssDocument("T", {{"I1"}, {"I2"}}, 30));
    site.serve("/tagged", RssDocument("T", {{"I1"}, {"I2"}}, 30));
    site.setEtag("/tagged", "\"v1\"");
    // With no shown channel both channels of a pair are treated alike, so their commands can be
    // compared.
    catalogue->currentChannel = -1;
    // Each mode gets a new pair of channels. The pairs before it have just been refreshed and are
    // not due, so they add no requests to the counts.
    for (const RefreshMode mode : {RefreshMode::Synchronize, RefreshMode::ClearRead, RefreshMode::ClearAll}) {
        SCOPED_TRACE(static_cast<int>(mode));
        const std::int32_t plain = addChannel(site.url("/plain"));
        const std::int32_t tagged = addChannel(site.url("/tagged"));
        for (const std::int32_t index : {plain, tagged}) {
            channel(index).refreshMode = mode;
            channel(index).allRead = true;
        }
        EXPECT_EQ(refresh(), RefreshResult::Success);
        // The validators are stored beside the document, and no such file is made for a server
        // that sends none.
        EXPECT_TRUE(fs::exists(folder(tagged) / "channel.http"));
        EXPECT_FALSE(fs::exists(folder(plain) / "channel.http"));
        // The first refresh had no validators to send, so the count must grow by exactly one with
        // the second.
        const int conditionalBefore = site.conditionalRequests("/tagged");
        for (const std::int32_t index : {plain, tagged}) {
            makeDue(index);
            channel(index).allRead = true;
            // Clearing the ttl shows that the document was read again: 30 can come back from the
            // stored file alone, as a 304 answer carries no document.
            channel(index).lastTtl = 0;
        }
        EXPECT_EQ(refresh(), RefreshResult::Success);
        EXPECT_EQ(site.conditionalRequests("/tagged"), conditionalBefore + 1);
        EXPECT_EQ(ReadFileBytes(folder(tagged) / "channel.xml"), ReadFileBytes(folder(plain) / "channel.xml"));
        EXPECT_EQ(itemTitles(tagged), itemTitles(plain));
        EXPECT_EQ(CommandsFor(receiver, tagged), CommandsFor(receiver, plain));
        // Two empty lists would be equal as well, so this makes sure that there was something to
        // compare.
        EXPECT_FALSE(CommandsFor(receiver, tagged).empty());
        EXPECT_EQ(channel(tagged).allRead, channel(plain).allRead);
        EXPECT_EQ(channel(tagged).lastTtl, 30);
        EXPECT_NE(channel(tagged).lastRefresh.year, 0);
    }
    EXPECT_TRUE(receiver.failures().empty());
}

TEST_F(RefreshChannelsTest, ValidatorsGoOnlyWithTheStoredDocumentOfTheSameAddress) {
    site.serve("/tagged", RssDocument("T", {{"I1"}}));
    site.setEtag("/tagged", "\"v1\"");
    const std::int32_t index = addChannel(site.url("/tagged"));
    EXPECT_EQ(refresh(index), RefreshResult::Success);
    EXPECT_EQ(site.conditionalRequests("/tagged"), 0);

    // Without the stored document its validators would bring an answer that has nothing to read.
    fs::remove(folder(index) / "channel.xml");
    // The channel is due and its validators are still known, but the document they belong to is
    // gone.
    makeDue(index);
    EXPECT_EQ(refresh(index), RefreshResult::Success);
    EXPECT_EQ(site.conditionalRequests("/tagged"), 0);
    EXPECT_EQ(ReadFileBytes(folder(index) / "channel.xml"), RssDocument("T", {{"I1"}}));

    makeDue(index);
    EXPECT_EQ(refresh(index), RefreshResult::Success);
    // Document and validators are both in place again, so this is the first request that carries
    // them.
    EXPECT_EQ(site.conditionalRequests("/tagged"), 1);

    // A channel given another address starts afresh.
    channel(index).url = site.url("/tagged?moved");
    // The query does not change which document the site serves, and its requests are counted under
    // the same path. For the channel it is another address, so the old validators must not go with
    // it.
    makeDue(index);
    EXPECT_EQ(refresh(index), RefreshResult::Success);
    EXPECT_EQ(site.conditionalRequests("/tagged"), 1);
    // Four refreshes made four requests, one of them with validators.
    EXPECT_EQ(site.requests("/tagged"), 4);
}

TEST_F(RefreshChannelsTest, ChannelsAreReadInTheirOrderWhateverOrderTheirServersAnswerIn) {
    // Four channels on four sites: the first answers only once the three after it have been asked.
    std::vector<std::unique_ptr<FeedSite>> sites;
    // Holds back the first answer until the other three requests have arrived, so the answers come
    // in another order than the channels.
    Gate othersAsked;
    std::atomic<int> asked{0};
    std::atomic<bool> overlapped{false};
    catalogue->currentChannel = -1;
    for (int k = 0; k < 4; ++k) {
        sites.push_back(std::make_unique<FeedSite>());
        sites[k]->serve("/feed", RssDocument("Feed " + std::to_string(k), {{"I" + std::to_string(k)}}));
        const std::int32_t index = addChannel(sites[k]->url("/feed"));
        // Titles C0 to C3 that the feed may not replace make the order of the channels visible in
        // the progress titles.
        channel(index).title = u"C" + std::u16string(1, static_cast<char16_t>(u'0' + k));
        channel(index).takeTitleFromFeed = false;
    }
    sites[0]->onRequest("/feed", [&] {
        othersAsked.wait();
        // Being asked for all three while the first is still unanswered proves that the downloads
        // overlap.
        overlapped = asked == 3;
    });
    for (int k = 1; k < 4; ++k)
        sites[k]->onRequest("/feed", [&] {
            // The increment is atomic and gives each request its own number, so exactly one of the
            // three opens the gate.
            if (++asked == 3)
                othersAsked.open();
        });

    EXPECT_EQ(refresh(), RefreshResult::Success);
    EXPECT_TRUE(overlapped);
    std::vector<Command> expected;
    for (std::int32_t k = 0; k < 4; ++k) {
        // The read state commands must come in the order of the channels, although channel 0 was
        // answered last.
        expected.push_back({kChannelReadStateCommand, k, false});
        EXPECT_EQ(itemTitles(k), std::vector<std::u16string>{u"I" + std::u16string(1, static_cast<char16_t>(u'0' + k))});
    }
    expected.push_back({kRefreshFinishedCommand, 1, true});
    EXPECT_EQ(receiver.commands(), expected);
    EXPECT_EQ(progress.titles, (std::vector<std::u16string>{u"C0", u"C1", u"C2", u"C3"}));
    EXPECT_EQ(progress.done, 4);
    // Downloads made ahead must leave no working files behind: each folder holds the document and
    // its items and nothing else.
    for (std::int32_t k = 0; k < 4; ++k)
        EXPECT_EQ(FilesIn(folder(k)), (std::vector<std::string>{"channel.xml", "items_info.dt"}));
}

TEST_F(RefreshChannelsTest, NeverMoreThanTwoDownloadsGoToOneHost) {
    std::mutex mutex;
    int inFlight = 0;
    int most = 0;
    // Six feeds on one host are more than may be fetched at once, so some have to wait for their
    // turn.
    for (int k = 0; k < 6; ++k) {
        const std::string path = "/feed" + std::to_string(k);
        site.serve(path, RssDocument("T", {{"I1"}}));
        site.onRequest(path, [&] {
            {
                // The lock ends with this block, before the sleep. Held any longer, it would let
                // one handler in at a time, and the highest count would stay at 1.
                std::lock_guard<std::mutex> lock(mutex);
                most = std::max(most, ++inFlight);
            }
            // Keeps each request open long enough for others to arrive beside it.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            std::lock_guard<std::mutex> lock(mutex);
            --inFlight;
        });
        addChannel(site.url(path));
    }
    EXPECT_EQ(refresh(), RefreshResult::Success);
    // Exactly 2, not just at most 2: this also shows that the run makes use of both places.
    EXPECT_EQ(most, 2);
    EXPECT_EQ(progress.done, 6);
}

TEST_F(RefreshChannelsTest, StoppingWhileEightDownloadsHangEndsTheRunAtOnceAndKeepsNothing) {
    // The sites go first, while the gate their answers wait at is still there.
    Gate never;
    std::atomic<int> hanging{0};
    std::vector<std::unique_ptr<FeedSite>> sites;
    // Eight sites, so that the limit for one host keeps none of the downloads back.
    for (int k = 0; k < 8; ++k) {
        sites.push_back(std::make_unique<FeedSite>());
        sites[k]->serve("/feed", RssDocument("T", {{"I1"}}));
        sites[k]->onRequest("/feed", [&] {
            // The eighth request stops the run, at a moment when all eight are waiting for an
            // answer.
            if (++hanging == 8)
                cancelCurrentRun();
            never.wait();
        });
        addChannel(sites[k]->url("/feed"));
    }
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(refresh(), RefreshResult::Success);
    // A wide bound for slow machines. The answers are held back until the gate opens at the end,
    // so a run that waited for them could not finish by itself.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_EQ(hanging, 8);
    EXPECT_EQ(progress.done, 0);
    // A stopped run still announces its end, and it gives no command for any channel.
    EXPECT_EQ(receiver.commands(), (std::vector<Command>{{kRefreshFinishedCommand, 1, true}}));
    EXPECT_TRUE(receiver.failures().empty());
    for (std::int32_t k = 0; k < 8; ++k) {
        EXPECT_EQ(channel(k).lastRefresh.year, 0);
        EXPECT_EQ(FilesIn(folder(k)), std::vector<std::string>{});
    }
    // Lets the waiting handlers return, so that the sites can shut down when the test ends.
    never.open();
}

TEST_F(RefreshChannelsTest, AServerThatAsksToComeBackLaterIsLeftAloneUntilThenWithoutFailingTheRun) {
    // Both are shared between the test and the server's threads, hence atomic.
    std::atomic<bool> busy{false};
    std::atomic<int> asked{0};
    LocalServer busySite;
    // A server of its own, because this answer needs a status and a header that change during the
    // test.
    busySite.server().Get("/feed", [&](const httplib::Request&, httplib::Response& response) {
        ++asked;
        if (busy) {
            response.status = 429;
            response.set_header("Retry-After", "3600");
            response.set_content("slow down", "text/html");
            return;
        }
        response.set_content(RssDocument("Busy", {{"B1"}}), "application/xml");
    });
    busySite.start();
    site.serve("/calm", RssDocument("Calm", {{"C1"}}));
    const std::int32_t busyChannel = addChannel(busySite.url("/feed"));
    const std::int32_t calmChannel = addChannel(site.url("/calm"));
    EXPECT_EQ(refresh(), RefreshResult::Success);
    const std::string stored = ReadFileBytes(folder(busyChannel) / "channel.xml");
    const SystemTime refreshed = channel(busyChannel).lastRefresh;

    // Asked to wait: the channel keeps its document, its items and its refresh time, and nobody is told.
    busy = true;
    makeDue(busyChannel);
    channel(busyChannel).lastRefresh = refreshed;
    // One year back makes the channel due and leaves a time that can be recognised: a refresh in
    // 2024 becomes 2023, and 2023 must still be there after the run.
    channel(busyChannel).lastRefresh.year = static_cast<std::uint16_t>(refreshed.year - 1);
    makeDue(calmChannel);
    EXPECT_EQ(refresh(), RefreshResult::Success);
    // One request for each run so far. The channel is asked once and is not tried again within the
    // same run.
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(receiver.failures().empty());
    EXPECT_EQ(ReadFileBytes(folder(busyChannel) / "channel.xml"), stored);
    EXPECT_EQ(itemTitles(busyChannel), std::vector<std::u16string>{u"B1"});
    EXPECT_EQ(channel(busyChannel).lastRefresh.year, refreshed.year - 1);
    // A channel told to wait counts as done, because its server was asked and did answer.
    EXPECT_EQ(progress.done, 2);
    const ChannelHttpState state = LoadChannelHttpState(folder(busyChannel));
    // The moment stored is the time of the answer plus 3600 seconds. Time has passed since then,
    // so it can't lie beyond now plus 3600, and the lower bound allows 10 seconds for the test to
    // get here.
    EXPECT_GE(state.retryNotBefore, SecondsNow() + 3590);
    EXPECT_LE(state.retryNotBefore, SecondsNow() + 3600);

    // Until the time asked for has passed, the channel is skipped like one that is not due.
    makeDue(busyChannel);
    makeDue(calmChannel);
    EXPECT_EQ(refresh(), RefreshResult::Success);
    EXPECT_EQ(asked, 2);
    // Skipped without a request, the busy channel stays in the target of 2 but is not counted as
    // done.
    EXPECT_EQ(progress.done, 1);
    EXPECT_EQ(progress.target, 2);

    // A forced refresh asks anyway; once the server answers again the wait is forgotten.
    busy = false;
    // Forcing the refresh passes over the waiting time, which still has most of its hour to run.
    catalogue->refreshRequest = {busyChannel, false, false, true};
    EXPECT_EQ(refreshChannels(*catalogue, receiver, &progress), RefreshResult::Success);
    EXPECT_EQ(asked, 3);
    // 0 means that no waiting time is set, so later refreshes go by the interval again.
    EXPECT_EQ(LoadChannelHttpState(folder(busyChannel)).retryNotBefore, 0);
}

} // namespace
} // namespace fv
