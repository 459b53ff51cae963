#include "store/SearchIndex.h"

#include "CatalogueFixture.h"
#include "ItemFileBuilder.h"
#include "StorageCards.h"
#include "store/ItemFileMarks.h"
#include "store/ChannelLock.h"
#include "store/ItemMerge.h"
#include "store/SearchIndexEntries.h"
#include "store/SearchIndexFile.h"
#include "text/CodePages.h"

#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using fv::SearchOutcome;

TestItem SearchableItem(std::u16string title, std::u16string description, std::u16string date,
                        std::uint8_t readFlag = 0) {
    return {title, u"http://example.com/" + title, std::move(date), std::move(description), readFlag, 0};
}

// The items made here share a description, so the query news finds them all. Only the day number
// sets their dates apart: 3 gives "Mon, 3 Jan 2007 10:00:00 GMT", and a higher day is a newer
// item.
TestItem DatedItem(std::u16string title, int day, std::uint8_t readFlag = 0) {
    const std::u16string date = u"Mon, " + fv::utf8Decode(std::to_string(day)) + u" Jan 2007 10:00:00 GMT";
    return SearchableItem(std::move(title), u"<p>news of the day</p>", date, readFlag);
}

class SearchIndexTest : public CatalogueFixture {
  protected:
    // A channel whose items_info.dt holds items; gives its folder name.
    std::u16string addChannelWith(const std::vector<TestItem>& items) {
        addChannel(u"", u"c" + fv::utf8Decode(std::to_string(catalogue.channels.size())));
        const std::u16string folder = catalogue.channels.back().folderName;
        const fs::path path = itemsInfo(folder);
        fs::create_directories(path.parent_path());
        std::int32_t unread = 0;
        for (const TestItem& item : items)
            unread += item.readFlag == 0 ? 1 : 0;
        WriteItemFile(path, unread, items);
        return folder;
    }

    // Asks for the content location on each call, so the path is right again after the content has
    // moved to a card.
    static fs::path itemsInfo(std::u16string_view folder) {
        return fv::ChannelItemsPath(fv::GetContentLocation(), folder);
    }

    fv::SearchAnswer ask(const std::u16string& query, bool unreadOnly = false,
                         std::optional<std::u16string> folder = std::nullopt) const {
        std::vector<fv::SearchedChannel> channels;
        for (const fv::ChannelRecord& channel : catalogue.channels)
            channels.push_back({channel.folderName, itemsInfo(channel.folderName)});
        return fv::SearchItems(channels, {query, std::move(folder), unreadOnly});
    }

    // The titles found, each checked against the record its hit names: a hit never names an item that
    // is not in its channel's file as it stands.
    std::vector<std::u16string> titles(const std::u16string& query, bool unreadOnly = false) const {
        const fv::SearchAnswer answer = ask(query, unreadOnly);
        // A query that matches nothing still counts as Found, with no hits; the empty expected
        // lists below depend on that.
        EXPECT_EQ(answer.outcome, SearchOutcome::Found) << fv::utf8Encode(query);
        std::vector<std::u16string> found;
        for (const fv::SearchHit& hit : answer.hits) {
            fv::FeedItemList list;
            fv::LoadItemList(list, itemsInfo(hit.folderName));
            const auto record = std::find_if(list.begin(), list.end(), [&](const fv::FeedItem& item) {
                return item.recordOffset == hit.recordOffset;
            });
            // ASSERT cannot be used in a function that returns a value, so a missing record is
            // reported here and the next line keeps end() from being dereferenced.
            EXPECT_NE(record, list.end()) << fv::utf8Encode(hit.title.value_or(u""));
            if (record != list.end()) {
                EXPECT_EQ(record->title, hit.title);
                EXPECT_EQ(record->readFlag != 0, hit.read);
                EXPECT_EQ(record->descriptionOffset, hit.descriptionOffset);
            }
            found.push_back(hit.title.value_or(u""));
        }
        return found;
    }

    // Whether the index holds the channel in step with its item file without a search catching it up.
    static bool indexedInStep(std::u16string_view folder) {
        fv::SqliteFile index;
        if (!fv::OpenSearchIndex(index, true))
            return false;
        fv::SqliteStatement stamp(index, "SELECT stamp FROM channels WHERE folder = ?");
        stamp.BindText(1, fv::utf8Encode(folder));
        // The blob is read only when a row came back, so a channel the index does not know gives
        // false.
        return stamp.Step() == 100 /* a row */ &&
               std::string(stamp.ColumnBlob(0)) == fv::ItemFileStamp(itemsInfo(folder));
    }

    static std::int64_t indexedRows(std::u16string_view folder) {
        fv::SqliteFile index;
        if (!fv::OpenSearchIndex(index, true))
            return -1;
        fv::SqliteStatement rows(
            index,
            "SELECT count(*) FROM items JOIN channels ON channels.id = items.channel WHERE folder = ?");
        rows.BindText(1, fv::utf8Encode(folder));
        rows.Step();
        return rows.ColumnInt(0);
    }
};

using Titles = std::vector<std::u16string>;

// The items have no dates, so the hits are expected in the order of the file. Whole words are
// matched without regard to case: apple finds Apple pie but not Apples and oranges, which takes
// appl* or apples. Words set side by side must all occur, and the character reference before
// rumble has to become a C for the chips query to match.
TEST_F(SearchIndexTest, AnswersTheQueryLanguage) {
    addChannelWith(
        {SearchableItem(u"Red apple harvest", u"<p>Orchards report a <b>record</b> year</p>", u""),
         SearchableItem(u"Apple pie", u"A recipe with <a href=\"http://cinnamon.example\">cinnamon</a>", u""),
         SearchableItem(u"Bananas", u"Fish &amp; chips, caf&eacute; and &#x43;rumble", u""),
         SearchableItem(u"Scripted", u"<script>var hidden = 1;</script><style>p{}</style>visible", u""),
         SearchableItem(u"Apples and oranges", u"red fruit; DROP TABLE items", u"")});
    const struct {
        std::u16string query;
        Titles expected;
    } cases[] = {
        {u"apple", {u"Red apple harvest", u"Apple pie"}},
        {u"\"red apple\"", {u"Red apple harvest"}},
        {u"appl*", {u"Red apple harvest", u"Apple pie", u"Apples and oranges"}},
        {u"apple NOT pie", {u"Red apple harvest"}},
        {u"pie OR bananas", {u"Apple pie", u"Bananas"}},
        {u"(apple OR apples) AND red", {u"Red apple harvest", u"Apples and oranges"}},
        {u"record", {u"Red apple harvest"}},           // in the description's text
        {u"href OR http OR cinnamon", {u"Apple pie"}}, // markup is no text, the link's words are
        {u"chips cafe crumble", {u"Bananas"}},         // references decoded, accents folded
        {u"hidden OR var", {}},                        // scripts are no text
        {u"visible", {u"Scripted"}},
        {u"DROP", {u"Apples and oranges"}},
        {u"nothing", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fv::utf8Encode(c.query));
        EXPECT_EQ(titles(c.query), c.expected);
    }
}

TEST_F(SearchIndexTest, RefusesMalformedQueriesAndStaysWhole) {
    addChannelWith({SearchableItem(u"Apple", u"fruit", u"")});
    for (const std::u16string query : {u"\"unclosed", u"apple AND", u"(", u"", u"'; DROP TABLE items; --",
                                       u"nosuchcolumn:apple", u"NEAR(", u"* OR"}) {
        SCOPED_TRACE(fv::utf8Encode(query));
        const fv::SearchAnswer answer = ask(query);
        EXPECT_EQ(answer.outcome, SearchOutcome::MalformedQuery);
        EXPECT_TRUE(answer.hits.empty());
    }
    // The same index must still answer, which shows that the DROP TABLE text was not run as a
    // statement.
    EXPECT_EQ(titles(u"apple"), Titles{u"Apple"});
}

TEST_F(SearchIndexTest, GivesNewestFirstWithReadStateAndFilters) {
    const std::u16string first = addChannelWith({DatedItem(u"a3", 3), DatedItem(u"a1", 1, 1)});
    addChannelWith({DatedItem(u"b4", 4, 1), DatedItem(u"b2", 2), SearchableItem(u"undated", u"news", u"")});
    // Hits of both channels are merged by date and not listed channel by channel: days 4, 3, 2 and
    // 1 alternate between b and a, and the item without a date comes last.
    EXPECT_EQ(titles(u"news"), (Titles{u"b4", u"a3", u"b2", u"a1", u"undated"}));
    EXPECT_EQ(titles(u"news", true), (Titles{u"a3", u"b2", u"undated"}));
    fv::SearchAnswer one = ask(u"news", false, first);
    ASSERT_EQ(one.hits.size(), 2u);
    EXPECT_EQ(one.hits[0].title, u"a3");
    EXPECT_FALSE(one.hits[0].read);
    EXPECT_TRUE(one.hits[1].read);
    EXPECT_EQ(one.hits[1].link, u"http://example.com/a1");
    EXPECT_EQ(one.hits[1].date, u"Mon, 1 Jan 2007 10:00:00 GMT");
}

// Each refresh mode rewrites the list; the index follows in the merge itself, and its hits name the
// records as they stand after it.
TEST_F(SearchIndexTest, FollowsTheMergeOfEveryRefreshMode) {
    for (const fv::RefreshMode mode :
         {fv::RefreshMode::Synchronize, fv::RefreshMode::ClearRead, fv::RefreshMode::ClearAll}) {
        SCOPED_TRACE(static_cast<int>(mode));
        fv::DiscardSearchIndex();
        catalogue.channels.clear();
        const std::u16string folder = addChannelWith(
            {DatedItem(u"kept unread", 2), DatedItem(u"old read", 1, 1), DatedItem(u"gone", 1, 1)});
        ASSERT_EQ(titles(u"news").size(), 3u); // the index is made by the first search
        // The new items lie beside items_info.dt. For Synchronize they repeat the item kept
        // unread, so that the merge meets one it already has; the other modes get a different
        // second item.
        WriteItemFile(itemsInfo(folder).parent_path() / "new_items.dt", 2,
                      {DatedItem(u"fresh", 5), mode == fv::RefreshMode::Synchronize
                                                   ? DatedItem(u"kept unread", 2)
                                                   : DatedItem(u"another", 4)});
        ASSERT_FALSE(fv::MergeNewItems(itemsInfo(folder), mode, false));
        // This has to come before titles(): a search would bring the index up to date and hide a
        // merge that had not.
        EXPECT_TRUE(indexedInStep(folder));
        // The expected titles are read from the merged file, so the test does not repeat the rules
        // of each mode. It does rely on the file listing newer items first, as the search does.
        Titles expected;
        for (const TestItem& item : ReadItems(itemsInfo(folder)))
            expected.push_back(*item.title);
        EXPECT_EQ(titles(u"news"), expected);
        EXPECT_EQ(titles(u"gone"), Titles{});
        catalogue.channels.clear();
    }
}

TEST_F(SearchIndexTest, ARunsFollowerHasFollowedEveryMergeWhenItGoes) {
    std::vector<std::u16string> folders;
    for (int channel = 0; channel < 3; ++channel)
        folders.push_back(addChannelWith({DatedItem(u"old", 1)}));
    {
        const fv::SearchIndexFollower withoutIndex;
        for (const std::u16string& folder : folders) {
            WriteItemFile(itemsInfo(folder).parent_path() / "new_items.dt", 1, {DatedItem(u"early", 2)});
            ASSERT_FALSE(fv::MergeNewItems(itemsInfo(folder), fv::RefreshMode::ClearRead, false));
        }
    }
    EXPECT_FALSE(fs::exists(fv::SearchIndexPath())); // made by the first search, not by a run

    ASSERT_EQ(titles(u"news").size(), 6u);
    {
        const fv::SearchIndexFollower follower;
        for (const std::u16string& folder : folders) {
            WriteItemFile(itemsInfo(folder).parent_path() / "new_items.dt", 1, {DatedItem(u"fresh", 3)});
            ASSERT_FALSE(fv::MergeNewItems(itemsInfo(folder), fv::RefreshMode::ClearRead, false));
            fv::SetItemReadFlag(itemsInfo(folder), 5, 1); // a read mark while the merge may wait its turn
        }
    }
    for (const std::u16string& folder : folders)
        EXPECT_TRUE(indexedInStep(folder)) << fv::utf8Encode(folder);
    EXPECT_EQ(titles(u"fresh"), (Titles{u"fresh", u"fresh", u"fresh"}));
    EXPECT_EQ(titles(u"fresh", true), Titles{});
}

TEST_F(SearchIndexTest, FollowsCompactionAndReadMarks) {
    const std::u16string folder =
        addChannelWith({DatedItem(u"one", 3), DatedItem(u"two", 2), DatedItem(u"three", 1, 1)});
    ASSERT_EQ(titles(u"news", true), (Titles{u"one", u"two"}));

    fv::SetItemReadFlag(itemsInfo(folder), 5, 1); // the first record
    EXPECT_TRUE(indexedInStep(folder));
    EXPECT_EQ(titles(u"news", true), Titles{u"two"});

    fv::MarkItemFileRecords(itemsInfo(folder), false);
    EXPECT_TRUE(indexedInStep(folder));
    EXPECT_EQ(titles(u"news", true), (Titles{u"one", u"two", u"three"}));

    // Marking leaves record positions alone, so offset 5 still names one. Compaction then drops it
    // as read, and titles() confirms that the index has the offsets of the two that remain.
    fv::SetItemReadFlag(itemsInfo(folder), 5, 1);
    fv::CompactItemFile(itemsInfo(folder).parent_path(), false);
    EXPECT_TRUE(indexedInStep(folder));
    EXPECT_EQ(titles(u"news"), (Titles{u"two", u"three"}));
}

TEST_F(SearchIndexTest, ForgetsADeletedChannelAndKnowsTheFolderAnew) {
    addChannelWith({DatedItem(u"first channel item", 1)});
    const std::u16string second = addChannelWith({DatedItem(u"second channel item", 2)});
    ASSERT_EQ(titles(u"channel").size(), 2u);

    // Index 1 is the second channel. Its rows have to go with the deletion itself, so they are
    // counted before any search.
    fv::DeleteChannel(catalogue, fv::kChannelIndexGiven, 1);
    EXPECT_EQ(indexedRows(second), 0);
    EXPECT_EQ(titles(u"channel"), Titles{u"first channel item"});

    // A new channel takes the free folder name: nothing of the deleted one is found in it.
    EXPECT_EQ(addChannelWith({DatedItem(u"replacement item", 3)}), second);
    EXPECT_EQ(titles(u"item"), (Titles{u"replacement item", u"first channel item"}));
}

// Another connection writing the index (a refresh's follower, for seconds) keeps no search waiting: the
// answer comes from the channels in step, never names an item of the others, which may be gone, and
// names the channels left out; once the writer is done they are caught up.
TEST_F(SearchIndexTest, WhileAnotherWritesTheIndexASearchAnswersFromTheChannelsInStep) {
    addChannelWith({DatedItem(u"first channel item", 1)});
    const std::u16string changed = addChannelWith({DatedItem(u"second channel item", 2)});
    const std::u16string deleted = addChannelWith({DatedItem(u"third channel item", 3)});
    ASSERT_EQ(titles(u"channel").size(), 3u);
    WriteItemFile(itemsInfo(changed), 1, {DatedItem(u"second channel renewed", 4)});
    const fv::ChannelRecord third = catalogue.channels.back();
    catalogue.channels.pop_back(); // deleted while the index was busy

    fv::SqliteFile writer;
    ASSERT_TRUE(fv::OpenSearchIndex(writer, true));
    ASSERT_EQ(writer.Execute("BEGIN IMMEDIATE"), 0);
    fv::SearchAnswer answer = ask(u"channel");
    EXPECT_EQ(answer.outcome, SearchOutcome::Found);
    ASSERT_EQ(answer.hits.size(), 1u);
    EXPECT_EQ(answer.hits[0].title, u"first channel item");
    EXPECT_EQ(answer.leftOut, std::vector<std::u16string>{changed});
    EXPECT_EQ(indexedRows(deleted), 1);
    // A read mark meanwhile does not wait for the writer: its channel is caught up by the next search.
    fv::SetItemReadFlag(itemsInfo(catalogue.channels[0].folderName), 5, 1);
    EXPECT_FALSE(indexedInStep(catalogue.channels[0].folderName));

    ASSERT_EQ(writer.Execute("COMMIT"), 0);
    answer = ask(u"channel");
    EXPECT_TRUE(answer.leftOut.empty());
    EXPECT_EQ(titles(u"channel"), (Titles{u"second channel renewed", u"first channel item"}));
    EXPECT_EQ(titles(u"channel", true), Titles{u"second channel renewed"});
    EXPECT_EQ(indexedRows(deleted), 0);
    catalogue.channels.push_back(third);
}

// A read mark writes the index while it holds its channel. The follower and a search's catch-up take
// channels the other way round, so they must never hold the index while they wait for a channel: else
// each would wait for the other until the index's busy timeout, and everything waiting for that channel
// (the window reading it) with them.
TEST_F(SearchIndexTest, ACatchUpNeverHoldsTheIndexWhileItWaitsForAChannel) {
    const std::u16string folder = addChannelWith({DatedItem(u"old", 1)});
    ASSERT_EQ(titles(u"old").size(), 1u);
    WriteItemFile(itemsInfo(folder), 1, {DatedItem(u"new", 2)});

    std::optional<fv::ChannelFilesLock> mark(std::in_place, itemsInfo(folder).parent_path());
    auto catchUp = std::async(std::launch::async, [&folder] {
        fv::SqliteFile index;
        return fv::OpenSearchIndex(index, true)
                   ? fv::ReindexChannels(index, {{fv::utf8Encode(folder), itemsInfo(folder)}})
                   : -1;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the catch-up is waiting for the channel
    {
        fv::SqliteFile index;
        ASSERT_TRUE(fv::OpenSearchIndex(index, true));
        EXPECT_EQ(index.Execute("BEGIN IMMEDIATE"), 0);
        index.Execute("COMMIT");
    }
    mark.reset();
    EXPECT_EQ(catchUp.get(), 0);
    EXPECT_TRUE(indexedInStep(folder));
}

TEST_F(SearchIndexTest, StaysInStepWhenTheContentMovesToACard) {
    ASSERT_TRUE(fv::MarkStorageCard(u"Storage Card"));
    const std::u16string folder = addChannelWith({DatedItem(u"travelling item", 1)});
    ASSERT_EQ(titles(u"travelling").size(), 1u);
    ASSERT_TRUE(fv::SetContentLocation(1));
    EXPECT_TRUE(itemsInfo(folder).string().find("Storage Card") != std::string::npos);
    // The stamp must still fit the file at its new path, before a search could put it right.
    EXPECT_TRUE(indexedInStep(folder));
    EXPECT_EQ(titles(u"travelling"), Titles{u"travelling item"});
}

TEST_F(SearchIndexTest, RebuildsAMissingDamagedOrStaleIndexFromTheItemFiles) {
    const std::u16string folder = addChannelWith({DatedItem(u"original", 1)});
    ASSERT_EQ(titles(u"original").size(), 1u);

    // Changed behind the index's back: the file decides.
    WriteItemFile(itemsInfo(folder), 1, {DatedItem(u"rewritten", 2)});
    EXPECT_EQ(titles(u"original"), Titles{});
    EXPECT_EQ(titles(u"rewritten"), Titles{u"rewritten"});

    for (const char* log : {"-wal", "-shm"})
        fs::remove(fs::path(fv::SearchIndexPath().string() + log));
    WriteFileBytes(fv::SearchIndexPath(), std::string(8192, 'x'));
    EXPECT_EQ(titles(u"rewritten"), Titles{u"rewritten"});

    fv::DiscardSearchIndex();
    EXPECT_EQ(titles(u"rewritten"), Titles{u"rewritten"});

    {
        // An index of another layout, as an older program made it.
        fv::SqliteFile index;
        ASSERT_TRUE(fv::OpenSearchIndex(index, true));
        ASSERT_EQ(index.Execute("DELETE FROM state WHERE name = 'layout'; DROP TABLE items"), 0);
    }
    EXPECT_EQ(titles(u"rewritten"), Titles{u"rewritten"});
}

TEST_F(SearchIndexTest, IsMadeAnewOnceMostOfItsWordsBelongToGoneItems) {
    const std::u16string folder = addChannelWith({});
    // Each round replaces every item: after the third the gone ones outnumber those listed.
    for (int round = 0; round < 4; ++round) {
        // Round 1 leaves 700 items gone beside 700 listed, a tie; round 2 would bring that to 1400
        // against 700.
        std::vector<TestItem> items;
        for (int i = 0; i < 700; ++i)
            items.push_back(DatedItem(u"round" + fv::utf8Decode(std::to_string(round)), 1));
        // The search in each round makes the index take in that round's file. Only this item
        // matches last, which keeps titles() from loading the whole list once for each of 700
        // hits.
        items.back().title = u"last of round";
        WriteItemFile(itemsInfo(folder), 700, items);
        EXPECT_EQ(titles(u"last").size(), 1u);
    }
    fv::SqliteFile index;
    ASSERT_TRUE(fv::OpenSearchIndex(index, true));
    // By now three rounds, 2100 items, have been replaced, so a count of 0 means that the index
    // was made anew and not just added to.
    fv::SqliteStatement dead(index, "SELECT value FROM state WHERE name = 'dead'");
    ASSERT_EQ(dead.Step(), 100);
    EXPECT_EQ(dead.ColumnInt(0), 0);
}

TEST_F(SearchIndexTest, ChangesOutsideTheChannelsFolderAreNotIndexed) {
    addChannelWith({DatedItem(u"listed", 1)});
    ASSERT_EQ(titles(u"news").size(), 1u);
    TempDir elsewhere;
    WriteItemFile(elsewhere / "new_items.dt", 1, {DatedItem(u"foreign", 1)});
    ASSERT_FALSE(fv::MergeNewItems(elsewhere / "items_info.dt", fv::RefreshMode::ClearRead, false));
    // The rows are looked up under the last part of the foreign path, the name they would have if
    // the merge took it for a channel folder without checking where it lies.
    EXPECT_EQ(indexedRows(elsewhere.path().filename().u16string()), 0);
    EXPECT_EQ(titles(u"news"), Titles{u"listed"});
}

} // namespace
