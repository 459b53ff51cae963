/*
 * Saves a small catalogue of groups and channels to the store under a temporary device root, loads
 * it back through CreateCatalogue, and compares the two. The fixture's catalogue is the one saved;
 * each test then judges a second catalogue made from the same settings, or the records read
 * straight from the store. The later tests make loading or saving fail: a store that is missing,
 * empty, unreadable or held by someone else. They check that a failed load blocks later saves, and
 * that a failed save stays pending until one succeeds.
 */
#include "store/CatalogueStorage.h"

#include "CatalogueFixture.h"
#include "StoreHolder.h"
#include "store/CatalogueChannels.h"
#include "store/CatalogueItems.h"
#include "store/CatalogueOrder.h"
#include "store/StorageLocation.h"
#include "text/CodePages.h"

#include <future>
#include <gtest/gtest.h>

namespace {

using namespace fv;

class CatalogueStorageTest : public CatalogueFixture {
  protected:
    // Texts of the messages shown, gathered by the handlers that two of the tests install for
    // themselves.
    std::vector<std::u16string> told;
    // Stores groups "b" (id 1) and "a" (id 2) and channels "y" in b, "x" in a, "w" of no group; every
    // channel refreshed at 2024-03-05 10:20:30 and not all read; "x" has its item file.
    void storeCatalogue() {
        // The order of these calls is the custom order the tests rely on: y, x, w for the channels
        // and b, a for the groups, the reverse of the name order in both lists.
        addChannel(u"b", u"y");
        addChannel(u"a", u"x");
        addChannel(u"", u"w");
        for (ChannelRecord& channel : catalogue.channels) {
            // The third value is the day of the week, so 2, 5 reads as Tuesday the 5th.
            channel.lastRefresh = {2024, 3, 2, 5, 10, 20, 30, 0};
            channel.allRead = false;
        }
        // Index 1 is "x". Having items on disk is what lets its refresh time and unread state
        // survive a load.
        makeChannelFolder(catalogue.channels[1].folderName);
        ASSERT_TRUE(SaveGroups(catalogue));
        ASSERT_TRUE(SaveChannels(catalogue));
    }
};

TEST_F(CatalogueStorageTest, ACatalogueLoadsAsSavedAndChannelsWithoutItemsCountAsNeverRefreshed) {
    storeCatalogue();

    const auto loaded = CreateCatalogue(settings);

    EXPECT_EQ(loaded->groups, catalogue.groups);
    ASSERT_EQ(loaded->channels.size(), 3u);
    EXPECT_EQ(loaded->channels[1], catalogue.channels[1]);
    // "y" and "w" have no item file. Loading marks them read and clears year, month, day, hour and
    // minute, while the day of the week (2) and the seconds (30) stay as stored.
    for (const std::size_t index : {0u, 2u}) {
        const ChannelRecord& channel = loaded->channels[index];
        EXPECT_TRUE(channel.allRead);
        EXPECT_EQ(channel.lastRefresh, (SystemTime{0, 0, 2, 0, 0, 0, 30, 0}));
        EXPECT_EQ(channel.title, catalogue.channels[index].title);
    }
    EXPECT_EQ(loaded->currentChannel, -1);
    EXPECT_FALSE(IsNameOrderApplied(*loaded));
    EXPECT_TRUE(messages().empty());
}

TEST_F(CatalogueStorageTest, TheNameOrderIsAppliedOnLoadingAndNeverStored) {
    storeCatalogue();
    // The catalogues share these settings, so the change decides how the next CreateCatalogue
    // sorts. The store still holds the custom order.
    settings.customSort = 0;

    const auto loaded = CreateCatalogue(settings);

    ASSERT_TRUE(IsNameOrderApplied(*loaded));
    std::vector<std::u16string> titles;
    for (const ChannelRecord& channel : loaded->channels)
        titles.push_back(channel.title);
    EXPECT_EQ(titles, (std::vector<std::u16string>{u"w", u"x", u"y"}));
    EXPECT_EQ(loaded->groups[0].name, u"a");

    // Saving the sorted catalogue must write the custom order back: in memory the channels are w,
    // x, y, but the records read below are y, x, w.
    ASSERT_TRUE(SaveGroups(*loaded));
    ASSERT_TRUE(SaveChannels(*loaded));
    std::vector<ChannelRecord> storedChannels;
    std::vector<GroupRecord> storedGroups;
    LoadChannelRecords(storedChannels);
    LoadGroupRecords(storedGroups);
    EXPECT_EQ(storedGroups, catalogue.groups);
    ASSERT_EQ(storedChannels.size(), 3u);
    EXPECT_EQ(storedChannels[0].title, u"y");
    EXPECT_EQ(storedChannels[1].title, u"x");
    EXPECT_EQ(storedChannels[2].title, u"w");
}

TEST_F(CatalogueStorageTest, AFreshDeviceGivesAnEmptyCatalogueSilently) {
    const auto loaded = CreateCatalogue(settings);
    EXPECT_TRUE(loaded->channels.empty());
    EXPECT_TRUE(loaded->groups.empty());
    EXPECT_TRUE(messages().empty());

    ASSERT_TRUE(SaveGroups(*loaded));
    ASSERT_TRUE(SaveChannels(*loaded));
    // One blank record in each list shows that loading an empty list replaces what was there and
    // does not merely add nothing.
    catalogue.channels.resize(1);
    catalogue.groups.resize(1);
    EXPECT_TRUE(LoadChannels(catalogue));
    EXPECT_TRUE(LoadGroups(catalogue));
    EXPECT_TRUE(catalogue.channels.empty());
    EXPECT_TRUE(catalogue.groups.empty());
    EXPECT_EQ(CatalogueLoadFailure(catalogue), "");
}

TEST_F(CatalogueStorageTest, AStoreWithoutItsChannelListBesideChannelFoldersIsLostNotNew) {
    // GroupsOnly is a database in which no channel list was ever saved; EmptyList has had a list
    // of no channels saved. Only the first counts as a loss.
    enum class Store { Missing, Empty, GroupsOnly, EmptyList };
    const struct {
        Store store;
        bool channelFolder; // "channel2" beside a folder of another name
        std::string failure; // what follows "channels: "; empty for a first start
    } cases[] = {
        {Store::Missing, true, "objectstore.db is missing"},
        {Store::Empty, true, "objectstore.db is empty"},
        {Store::GroupsOnly, true, "objectstore.db holds no channel list"},
        {Store::Missing, false, ""},
        {Store::Empty, false, ""},
        {Store::EmptyList, true, ""}, // a list that is empty is the user's: folders left over are no loss
    };
    for (const auto& c : cases) {
        // The trace number identifies the case: GroupsOnly with a folder gives 2 * 2 + 1 = 5.
        SCOPED_TRACE(static_cast<int>(c.store) * 2 + (c.channelFolder ? 1 : 0));
        const std::filesystem::path store = root() / "objectstore.db";
        const std::filesystem::path channels = ChannelsFolderPath();
        // Each case starts without folders or store, so nothing carries over from the case before.
        std::filesystem::remove_all(channels);
        std::filesystem::remove(store);
        // Present in every case: a folder whose name is not "channel" and a number must not make a
        // first start look like a loss.
        std::filesystem::create_directories(channels / "channelx");
        if (c.channelFolder)
            makeChannelFolder(u"channel2");
        if (c.store == Store::Empty)
            WriteFileBytes(store, "");
        if (c.store == Store::GroupsOnly || c.store == Store::EmptyList) {
            // The fixture's catalogue is empty here; saving its groups is enough to create the
            // database.
            ASSERT_TRUE(SaveGroups(catalogue));
        }
        if (c.store == Store::EmptyList) {
            ASSERT_TRUE(SaveChannels(catalogue));
        }

        const auto loaded = CreateCatalogue(settings);
        const std::string failure = CatalogueLoadFailure(*loaded);
        if (c.failure.empty()) {
            EXPECT_EQ(failure, "");
            continue;
        }
        EXPECT_TRUE(failure.starts_with("channels: " + c.failure + " but channel folders exist in " +
                                        channels.string()))
            << failure;
        // Nothing is saved over the store, and the folders stay for a restored store to find.
        const std::string before = std::filesystem::exists(store) ? ReadFileBytes(store) : "none";
        // Gives the catalogue something to save, so the refusals below do not come from a lack of
        // changes.
        AddChannel(*loaded, u"http://example.com/new", 0, {});
        EXPECT_FALSE(SaveGroups(*loaded));
        EXPECT_FALSE(SaveChannels(*loaded));
        // "none" on both sides means that a missing store was not created either.
        EXPECT_EQ(std::filesystem::exists(store) ? ReadFileBytes(store) : "none", before);
        EXPECT_TRUE(std::filesystem::exists(channels / "channel2" / "items_info.dt"));
    }
}

TEST_F(CatalogueStorageTest, AStoreThatCannotBeReadIsNeverSavedOver) {
    storeCatalogue();
    const std::filesystem::path store = root() / "objectstore.db";
    // Bytes that are no database header, so the store exists but cannot be opened as one.
    WriteFileBytes(store, std::string(4096, '\x5a'));

    const auto loaded = CreateCatalogue(settings);
    EXPECT_EQ(CatalogueLoadFailure(*loaded), "groups: file is not a database");
    AddChannel(*loaded, u"http://example.com/new", 0, {});
    EXPECT_FALSE(SaveGroups(*loaded));
    EXPECT_FALSE(SaveChannels(*loaded));
    // Compared byte by byte: the unreadable file may still be wanted for recovery.
    EXPECT_EQ(ReadFileBytes(store), std::string(4096, '\x5a'));
    // The new channel took a folder name that nothing on disk has ("channel2" holds items): every
    // stored channel's folder stays.
    EXPECT_EQ(loaded->channels.back().folderName, u"channel1");
    EXPECT_TRUE(std::filesystem::exists(ChannelItemsPath(GetContentLocation(), catalogue.channels[1].folderName)));
}

TEST_F(CatalogueStorageTest, ASaveThatFailsIsToldOnceWithTheCatalogueFreeAndMadeLater) {
    storeCatalogue();
    // The window's thread shows the message while the saver waits for it, and draws the catalogue
    // meanwhile: the catalogue must be free then.
    std::vector<bool> catalogueFree;
    InstallMessageHandler([&](std::u16string_view text, std::u16string_view, MessageIcon) {
        told.emplace_back(text);
        // Tried from another thread, because a try by the thread that is saving would not show
        // whether others can take the lock. The get() keeps the message open until the answer is
        // in, and a lock that was taken is given back at once.
        catalogueFree.push_back(std::async(std::launch::async, [this] {
                                    const bool free = catalogue.structureLock.try_lock();
                                    if (free)
                                        catalogue.structureLock.unlock();
                                    return free;
                                }).get());
    });
    // Holding the database makes each save fail with "database is locked", the reason quoted in
    // the message.
    StoreHolder holder(root() / "objectstore.db");
    ASSERT_TRUE(holder.held());
    catalogue.channels[0].title = u"renamed";

    EXPECT_FALSE(SaveChannels(catalogue));
    EXPECT_FALSE(SaveGroups(catalogue));
    EXPECT_TRUE(CatalogueUnsaved(catalogue));
    // Two saves failed, but only the first is told.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(catalogueFree, std::vector<bool>{true});
    EXPECT_EQ(told[0], u"The channels could not be written to " + utf8Decode((root() / "objectstore.db").string()) +
                           u" (database is locked).");

    holder.release();
    // Writes both lists left over from the failed saves, without a further message.
    EXPECT_TRUE(SaveUnsavedCatalogue(catalogue));
    EXPECT_FALSE(CatalogueUnsaved(catalogue));
    const auto loaded = CreateCatalogue(settings);
    EXPECT_EQ(loaded->channels[0].title, u"renamed");
    EXPECT_EQ(loaded->groups, catalogue.groups);
    EXPECT_EQ(told.size(), 1u);
}

TEST_F(CatalogueStorageTest, SavingOneChannelKeepsTheCustomOrderAndCarriesWhatAFailedSaveLeft) {
    storeCatalogue();
    // Reads the records straight from the store, so the titles come in stored order whatever
    // customSort says.
    const auto storedTitles = [] {
        std::vector<ChannelRecord> stored;
        LoadChannelRecords(stored);
        std::vector<std::u16string> titles;
        for (const ChannelRecord& channel : stored)
            titles.push_back(channel.title);
        return titles;
    };

    // Shown in the name order (w, x, y), stored in the custom order (y, x, w).
    settings.customSort = 0;
    const auto shown = CreateCatalogue(settings);
    ASSERT_EQ(shown->channels[1].title, u"x");
    shown->channels[1].title = u"x renamed";
    // The index counts in the shown order, and the save has to find the matching stored record.
    ASSERT_TRUE(SaveChannel(*shown, 1));
    EXPECT_EQ(storedTitles(), (std::vector<std::u16string>{u"y", u"x renamed", u"w"}));

    // A save that failed left another channel's change unstored: the next save of one channel writes it too.
    InstallMessageHandler(
        [&](std::u16string_view text, std::u16string_view, MessageIcon) { told.emplace_back(text); });
    {
        // Held only within this block, so that the save after it can succeed.
        StoreHolder holder(root() / "objectstore.db");
        ASSERT_TRUE(holder.held());
        shown->channels[0].title = u"w renamed";
        EXPECT_FALSE(SaveChannel(*shown, 0));
        EXPECT_EQ(told.size(), 1u);
    }
    // "y" is shown at 2 but stored at 0, and the pending "w" is shown at 0 but stored at 2; a save
    // that used shown positions would swap them.
    shown->channels[2].title = u"y renamed";
    ASSERT_TRUE(SaveChannel(*shown, 2));
    EXPECT_EQ(storedTitles(), (std::vector<std::u16string>{u"y renamed", u"x renamed", u"w renamed"}));
    EXPECT_FALSE(CatalogueUnsaved(*shown));
}

} // namespace
