/*
 * Saves channel and group lists through the object store and loads them back, checking what
 * survives the trip. Most tests go through the public save and load calls, while WriteDatabase
 * bypasses the save code to plant records that it would not produce itself, and StoreBytes reads
 * the raw files behind the store. The tests share the fixture's root folder and its list of shown
 * messages, so a quiet outcome is checked as an empty message list. A load returning false stands
 * for a database that is absent, which differs from one that is present and empty.
 */
#include "store/ChannelRecords.h"

#include "DeviceRootFixture.h"
#include "objectstore/ObjectStore.h"
#include "text/CodePages.h"

#include <gtest/gtest.h>

namespace {

using fv::ChannelRecord;
using fv::GroupRecord;

class ChannelRecordsTest : public DeviceRootFixture {
  protected:
    // Builds a record from the defaults of InitChannelRecord, so tests set just the fields they
    // care about. The title is copied from the URL before the URL is moved away; in the other
    // order the title would come from a moved-from string.
    static ChannelRecord Channel(std::u16string folder, std::u16string url) {
        ChannelRecord channel;
        fv::InitChannelRecord(channel);
        channel.folderName = std::move(folder);
        channel.title = url;
        channel.url = std::move(url);
        return channel;
    }

    // Writes records straight into a database, as another program or an older save could have left them.
    static void WriteDatabase(std::u16string_view name, const std::vector<fv::ObjectRecord>& records) {
        // An ASSERT failing in this helper leaves the helper alone and not the calling test, which
        // then goes on to its own checks. The database must be recreated and then opened before
        // records can be appended, and the appended records count once Commit succeeds.
        fv::ObjectStoreTransaction transaction;
        ASSERT_TRUE(transaction.Begin());
        ASSERT_EQ(transaction.RecreateDatabase(name, 1409), fv::CreateDatabaseResult::Ok);
        ASSERT_EQ(transaction.OpenDatabase(name), fv::OpenDatabaseResult::Ok);
        for (const auto& record : records)
            ASSERT_TRUE(transaction.AppendRecord(record));
        ASSERT_TRUE(transaction.Commit());
    }

    // Everything the object store keeps on disk, its journal files included.
    std::string StoreBytes() const {
        // Directory order is unspecified, so the joined bytes suit a search for a substring but
        // not a comparison of two snapshots.
        std::string bytes;
        for (const auto& entry : std::filesystem::directory_iterator(root()))
            if (entry.path().filename().string().starts_with("objectstore.db"))
                bytes += ReadFileBytes(entry.path());
        return bytes;
    }
};

TEST_F(ChannelRecordsTest, MissingDatabasesLoadSilentlyAsAnEmptyCatalogue) {
    // Both lists start with a stale entry, so finding them empty afterwards proves that a failed
    // load clears its argument.
    std::vector<ChannelRecord> channels{Channel(u"channel1", u"http://stale.example/")};
    std::vector<GroupRecord> groups{{1, u"stale"}};
    EXPECT_FALSE(fv::LoadChannelRecords(channels));
    EXPECT_FALSE(fv::LoadGroupRecords(groups));
    EXPECT_TRUE(channels.empty());
    EXPECT_TRUE(groups.empty());
    EXPECT_TRUE(messages().empty());
}

TEST_F(ChannelRecordsTest, EmptyCatalogueSavesAndLoadsEmpty) {
    // Saving one record first makes the empty save replace something; otherwise a save that did
    // nothing for an empty list could pass.
    ASSERT_TRUE(fv::SaveChannelRecords({Channel(u"channel1", u"http://a.example/")}));
    ASSERT_TRUE(fv::SaveGroupRecords({{1, u"News"}}));
    ASSERT_TRUE(fv::SaveChannelRecords({}));
    ASSERT_TRUE(fv::SaveGroupRecords({}));

    std::vector<ChannelRecord> channels;
    std::vector<GroupRecord> groups;
    EXPECT_TRUE(fv::LoadChannelRecords(channels)); // present, unlike at the first start
    EXPECT_TRUE(fv::LoadGroupRecords(groups));
    EXPECT_TRUE(channels.empty());
    EXPECT_TRUE(groups.empty());
    EXPECT_TRUE(messages().empty());
}

TEST_F(ChannelRecordsTest, RecordsComeBackFieldForField) {
    // Fields are moved off their defaults where those are known here, such as an interval of 0
    // instead of 60 and takeTitleFromFeed false instead of true, so a field dropped on saving
    // shows up as a difference.
    ChannelRecord full = Channel(u"channel7", u"http://example.com/feed?a=1&b=2");
    full.groupId = 3;
    full.title = u"Новости & <more>";
    full.user = u"reader";
    full.password = u"s3cret pass";
    full.allRead = false;
    full.refreshInterval = 0;
    full.lastTtl = 15;
    full.reservedFlag = true;
    full.refreshMode = fv::RefreshMode::ClearAll;
    full.takeTitleFromFeed = false;
    full.lastRefresh = {2024, 2, 4, 29, 23, 59, 58, 0}; // a Thursday
    const std::vector<ChannelRecord> saved{full, Channel(u"channel2", u"http://b.example/")};
    // The ids run 3, then 1, so the comparison also proves that list order is kept and not
    // replaced by order of id.
    const std::vector<GroupRecord> savedGroups{{3, u"Мир"}, {1, u"Tech"}};
    ASSERT_TRUE(fv::SaveChannelRecords(saved));
    ASSERT_TRUE(fv::SaveGroupRecords(savedGroups));

    std::vector<ChannelRecord> channels;
    std::vector<GroupRecord> groups;
    ASSERT_TRUE(fv::LoadChannelRecords(channels));
    ASSERT_TRUE(fv::LoadGroupRecords(groups));
    EXPECT_EQ(channels, saved);
    EXPECT_EQ(groups, savedGroups);
}

TEST_F(ChannelRecordsTest, StoredValuesKeepWhatTheFieldsHold) {
    ChannelRecord never = Channel(u"channel1", u"http://a.example/");
    never.lastRefresh = {0, 0, 3, 0, 0, 0, 12, 5}; // year 0 with stray seconds: never refreshed
    ChannelRecord wide = Channel(u"channel2", u"http://b.example/");
    wide.refreshInterval = 70'000;
    // Ids are stored in 16 bits like the interval: 65,537 - 65,536 = 1.
    wide.groupId = 65'537;
    wide.title = std::u16string(150, u'T');
    // The URL has 17 + 2000 = 2017 units and comes back with 1023, just as the title of 150 comes
    // back with 99. Overlong texts are cut and the save still succeeds.
    wide.url = u"http://c.example/" + std::u16string(2000, u'x');
    wide.refreshMode = static_cast<fv::RefreshMode>(-1);
    ASSERT_TRUE(fv::SaveChannelRecords({never, wide}));

    std::vector<ChannelRecord> channels;
    ASSERT_TRUE(fv::LoadChannelRecords(channels));
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels[0].lastRefresh, fv::SystemTime{});
    EXPECT_EQ(channels[1].refreshInterval, 4'464); // 70,000 - 65,536
    EXPECT_EQ(channels[1].groupId, 1);
    EXPECT_EQ(channels[1].title, std::u16string(99, u'T'));
    EXPECT_EQ(channels[1].url.size(), 1023u);
    EXPECT_EQ(channels[1].refreshMode, static_cast<fv::RefreshMode>(-1));
}

TEST_F(ChannelRecordsTest, RecordsOutOfPositionOrderLoadIntoPlace) {
    // Property 2 holds the folder name and property 9 the position in the list. The records are
    // appended with positions 2, 0, 1, so a loader that kept the order of appending would put
    // channel3 first.
    const auto channel = [](std::uint16_t position, std::u16string folder) {
        return fv::ObjectRecord{fv::Property::String(2, folder), fv::Property::UInt16(9, position)};
    };
    WriteDatabase(fv::kChannelDatabaseName,
                  {channel(2, u"channel3"), channel(0, u"channel1"), channel(1, u"channel2")});
    const auto group = [](std::uint16_t id, std::uint16_t position) {
        return fv::ObjectRecord{fv::Property::UInt16(0, id), fv::Property::String(1, u"g"),
                                fv::Property::UInt16(2, position)};
    };
    // Group 7 has position 1 and group 9 position 0, so neither the order of appending nor that of
    // the ids gives the expected result.
    WriteDatabase(fv::kGroupDatabaseName, {group(7, 1), group(9, 0)});

    std::vector<ChannelRecord> channels;
    std::vector<GroupRecord> groups;
    ASSERT_TRUE(fv::LoadChannelRecords(channels));
    ASSERT_TRUE(fv::LoadGroupRecords(groups));
    ASSERT_EQ(channels.size(), 3u);
    EXPECT_EQ(channels[0].folderName, u"channel1");
    EXPECT_EQ(channels[1].folderName, u"channel2");
    EXPECT_EQ(channels[2].folderName, u"channel3");
    // Properties a record lacks keep their defaults.
    EXPECT_EQ(channels[0].refreshInterval, 60);
    EXPECT_TRUE(channels[0].takeTitleFromFeed);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].id, 9);
    EXPECT_EQ(groups[1].id, 7);
}

TEST_F(ChannelRecordsTest, PasswordsAreNeverStoredInTheClear) {
    ChannelRecord channel = Channel(u"channel1", u"http://a.example/");
    channel.password = u"Hunter2-Пароль";
    ASSERT_TRUE(fv::SaveChannelRecords({channel}));

    const std::string stored = StoreBytes();
    // Without this check an empty result would let both searches below pass without having looked
    // at anything.
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.find(fv::utf8Encode(u"Hunter2")), std::string::npos);
    // The same text as UTF-16LE. The escape \000 ends after three octal digits, so the 2 that
    // follows is a character of its own. The explicit 14 covers seven units of two bytes, the last
    // zero being the literal's own terminator; a plain C string would stop after the H.
    EXPECT_EQ(stored.find(std::string("H\0u\0n\0t\0e\0r\0002", 14)), std::string::npos);

    std::vector<ChannelRecord> channels;
    ASSERT_TRUE(fv::LoadChannelRecords(channels));
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(channels[0].password, u"Hunter2-Пароль");
}

TEST_F(ChannelRecordsTest, PasswordNotInProtectedFormIsUsedUnchanged) {
    // The record holds a password written without any protection, plus its position, and loading
    // must hand the text over as it stands.
    WriteDatabase(fv::kChannelDatabaseName,
                  {{fv::Property::String(5, u"plain"), fv::Property::UInt16(9, 0)}});
    std::vector<ChannelRecord> channels;
    ASSERT_TRUE(fv::LoadChannelRecords(channels));
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(channels[0].password, u"plain");
}

TEST_F(ChannelRecordsTest, SaveThatCannotProtectAPasswordKeepsThePreviousCatalogue) {
    const std::vector<ChannelRecord> previous{Channel(u"channel1", u"http://a.example/"),
                                              Channel(u"channel2", u"http://b.example/")};
    // This save comes before the key is damaged, so there is a catalogue on disk to lose.
    ASSERT_TRUE(fv::SaveChannelRecords(previous));
    WriteFileBytes(root() / "protect.key", "damaged"); // the key can neither be read nor replaced

    ChannelRecord secret = Channel(u"channel3", u"http://c.example/");
    secret.password = u"pw";
    EXPECT_FALSE(fv::SaveChannelRecords({secret}));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, u"The channels could not be written to " +
                                      fv::utf8Decode((root() / "objectstore.db").string()) +
                                      u" (the passwords cannot be protected).");
    EXPECT_EQ(messages()[0].caption, u"feedVolta");
    EXPECT_EQ(messages()[0].icon, fv::MessageIcon::Error);

    // Reloading shows that the failed save left neither an emptied database nor the new channel
    // behind, and that these records load even with the damaged key.
    std::vector<ChannelRecord> channels;
    ASSERT_TRUE(fv::LoadChannelRecords(channels));
    EXPECT_EQ(channels, previous);
}

TEST_F(ChannelRecordsTest, RecreateDatabaseEmptiesIt) {
    ASSERT_TRUE(fv::SaveGroupRecords({{1, u"News"}, {2, u"Blogs"}}));
    // The database is emptied, not removed, so the load below still returns true, unlike one for a
    // missing database.
    EXPECT_TRUE(fv::RecreateDatabase(fv::kGroupDatabaseName));
    std::vector<GroupRecord> groups;
    EXPECT_TRUE(fv::LoadGroupRecords(groups));
    EXPECT_TRUE(groups.empty());
    EXPECT_TRUE(messages().empty());
}

} // namespace
