/*
 * Checks that the object store keeps typed property records in named databases, and that a save
 * takes effect as a whole or not at all. Writes go through a transaction object that must begin
 * first, then create or open a database, append or set records, and commit. Reads use a free
 * function that needs no transaction and sees committed content. Most checks save through the
 * fixture's replace helper, read back and compare with what was written. Later tests kill a saving
 * process, let several processes save at once and damage the stored bytes directly.
 */
#include "objectstore/ObjectStore.h"

#include "ChildProcesses.h"
#include "DeviceRootFixture.h"

#include <csignal>
#include <sqlite3.h>

namespace fv {
namespace {

constexpr std::uint32_t kType = 1409;

// Builds a record whose values follow from the index, so a mixed-up or lost record shows in a
// comparison. For index 107, property 0 is 107 % 100 = 7, property 9 is 107 and property 6 is
// false. Property 9 tells indexes apart up to 65535, after which the cast wraps.
ObjectRecord ChannelLikeRecord(int index) {
    // Decimal digits are ASCII, so widening them one by one gives correct UTF-16.
    const std::u16string number = [&] {
        const std::string digits = std::to_string(index);
        return std::u16string(digits.begin(), digits.end());
    }();
    // Identifiers 0 to 10 sit at the positions of the same number, which lets a test read property
    // 9 as element 9. Identifier 11 is left out, so position and identifier differ from there on.
    return {Property::UInt16(0, static_cast<std::uint16_t>(index % 100)),
            Property::String(1, u"Канал " + number),
            Property::String(2, u"channel" + number),
            Property::String(3, u"http://example.org/feed/" + number + u"?a=1&b=2"),
            Property::String(4, u""),
            Property::String(5, u"fvp1:c2VjcmV0"),
            Property::Bool(6, index % 2 == 0),
            Property::UInt16(7, 60),
            Property::Bool(8, false),
            Property::UInt16(9, static_cast<std::uint16_t>(index)),
            Property::UInt16(10, 1),
            Property::Bool(12, true),
            Property::FileTimeValue(13, 133'000'000'000'000'000ull + static_cast<FileTime>(index)),
            Property::UInt16(14, 60)};
}

class ObjectStoreTest : public DeviceRootFixture {
  protected:
    // Replaces the database's content in one transaction.
    static bool Replace(std::u16string_view name, const std::vector<ObjectRecord>& records) {
        // The order matters: recreating empties the database, and it must then be opened before
        // records can be appended. An early return destroys the transaction without a commit,
        // which leaves the earlier content in place.
        ObjectStoreTransaction transaction;
        if (!transaction.Begin() || transaction.RecreateDatabase(name, kType) != CreateDatabaseResult::Ok ||
            transaction.OpenDatabase(name) != OpenDatabaseResult::Ok)
            return false;
        for (const ObjectRecord& record : records)
            if (!transaction.AppendRecord(record))
                return false;
        return transaction.Commit();
    }

    static std::vector<ObjectRecord> Read(std::u16string_view name) {
        std::vector<ObjectRecord> records;
        // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a
        // value.
        EXPECT_EQ(ReadDatabase(name, records), OpenDatabaseResult::Ok);
        return records;
    }
};

TEST_F(ObjectStoreTest, RecordsComeBackWithEveryTypeInWrittenOrder) {
    // A low surrogate with no high one before it is not well-formed UTF-16. It comes back only if
    // strings are stored without a conversion that replaces such units.
    const std::u16string loneSurrogate(1, char16_t(0xDC00));
    const std::vector<ObjectRecord> records = {
        // Identifiers out of order, and every type at its edges.
        {Property::FileTimeValue(13, 0), Property::UInt16(0, 65535), Property::String(1, u"Новости"),
         Property::Bool(6, true), Property::String(2, u""), Property::FileTimeValue(20, UINT64_MAX)},
        {},
        {Property::String(3, u"a" + loneSurrogate + u"\0b"), Property::UInt16(9, 0),
         Property::Bool(6, false)},
        ChannelLikeRecord(7),
    };
    ASSERT_TRUE(Replace(u"FV_CH_EDB", records));
    EXPECT_EQ(Read(u"FV_CH_EDB"), records);
}

TEST_F(ObjectStoreTest, MissingStoreOrDatabaseIsNotFound) {
    // Starts with a record in it, so the check for emptiness proves that a failed read clears the
    // caller's list.
    std::vector<ObjectRecord> records = {ChannelLikeRecord(1)};
    EXPECT_EQ(ReadDatabase(u"FV_CH_EDB", records), OpenDatabaseResult::NotFound);
    EXPECT_TRUE(records.empty());
    // Looking does not make a store.
    EXPECT_FALSE(std::filesystem::exists(root() / "objectstore.db"));

    // Saving an empty list still makes the store and the database. The missing name is now looked
    // up in an existing store, and an empty database reads as Ok rather than NotFound.
    ASSERT_TRUE(Replace(u"FV_GR_EDB", {}));
    EXPECT_EQ(ReadDatabase(u"FV_CH_EDB", records), OpenDatabaseResult::NotFound);
    EXPECT_EQ(ReadDatabase(u"FV_GR_EDB", records), OpenDatabaseResult::Ok);
    EXPECT_TRUE(records.empty());
}

TEST_F(ObjectStoreTest, CreateOpenAndDeleteReportTheirFailures) {
    const std::u16string tooLong(kMaxDatabaseNameLength + 1, u'x');
    const std::u16string longest(kMaxDatabaseNameLength, u'x');
    ObjectStoreTransaction transaction;
    // Nothing works before the transaction has begun.
    EXPECT_EQ(transaction.CreateDatabase(u"FV_CH_EDB", kType), CreateDatabaseResult::InvalidParameter);
    EXPECT_FALSE(transaction.AppendRecord({}));
    ASSERT_TRUE(transaction.Begin());

    EXPECT_EQ(transaction.CreateDatabase(u"FV_CH_EDB", kType), CreateDatabaseResult::Ok);
    // Names are compared without regard to case, both here and when the database is opened below.
    EXPECT_EQ(transaction.CreateDatabase(u"fv_ch_edb", kType), CreateDatabaseResult::NameExists);
    EXPECT_EQ(transaction.CreateDatabase(longest, kType), CreateDatabaseResult::Ok);
    // An empty name, one unit over the limit, and an embedded null. The explicit length 3 keeps
    // the null in the view; without it the name would end at "a" and be valid.
    for (std::u16string_view bad :
         {std::u16string_view(), std::u16string_view(tooLong), std::u16string_view(u"a\0b", 3)}) {
        EXPECT_EQ(transaction.CreateDatabase(bad, kType), CreateDatabaseResult::InvalidParameter);
        EXPECT_EQ(transaction.OpenDatabase(bad), OpenDatabaseResult::InvalidParameter);
        std::vector<ObjectRecord> records;
        EXPECT_EQ(ReadDatabase(bad, records), OpenDatabaseResult::InvalidParameter);
    }
    EXPECT_EQ(transaction.OpenDatabase(u"FV_GR_EDB"), OpenDatabaseResult::NotFound);
    EXPECT_FALSE(transaction.DeleteDatabase(u"FV_GR_EDB"));
    EXPECT_EQ(transaction.OpenDatabase(u"Fv_Ch_Edb"), OpenDatabaseResult::Ok);
    EXPECT_TRUE(transaction.AppendRecord(ChannelLikeRecord(0)));
    // The refused creations, openings and deletion above don't spoil the transaction, unlike a
    // refused record, after which the commit fails.
    ASSERT_TRUE(transaction.Commit());

    // The same object can begin again once it has committed.
    ASSERT_TRUE(transaction.Begin());
    EXPECT_TRUE(transaction.DeleteDatabase(u"FV_CH_EDB"));
    // A deleted database is closed too.
    EXPECT_FALSE(transaction.AppendRecord(ChannelLikeRecord(1)));
    // Undoes the deletion, so the single record committed earlier is found again.
    transaction.Rollback();
    EXPECT_EQ(Read(u"FV_CH_EDB").size(), 1u);
}

TEST_F(ObjectStoreTest, OpeningForWritingAppendsAfterTheLastRecord) {
    ASSERT_TRUE(Replace(u"FV_GR_EDB", {{Property::UInt16(0, 1)}, {Property::UInt16(0, 2)}}));
    ObjectStoreTransaction transaction;
    ASSERT_TRUE(transaction.Begin());
    ASSERT_EQ(transaction.OpenDatabase(u"FV_GR_EDB"), OpenDatabaseResult::Ok);
    ASSERT_TRUE(transaction.AppendRecord({Property::UInt16(0, 3)}));
    ASSERT_TRUE(transaction.Commit());
    const std::vector<ObjectRecord> expected = {
        {Property::UInt16(0, 1)}, {Property::UInt16(0, 2)}, {Property::UInt16(0, 3)}};
    EXPECT_EQ(Read(u"FV_GR_EDB"), expected);

    // Recreating empties it and keeps the other databases.
    ASSERT_TRUE(Replace(u"FV_CH_EDB", {ChannelLikeRecord(0)}));
    ASSERT_TRUE(Replace(u"FV_GR_EDB", {}));
    EXPECT_TRUE(Read(u"FV_GR_EDB").empty());
    EXPECT_EQ(Read(u"FV_CH_EDB").size(), 1u);
}

TEST_F(ObjectStoreTest, SettingTheRecordsLeavesExactlyTheListGiven) {
    ASSERT_TRUE(Replace(u"FV_CH_EDB", {ChannelLikeRecord(0), ChannelLikeRecord(1), ChannelLikeRecord(2)}));
    // Opens without recreating, so the new list is set over the records already there.
    const auto set = [](const std::vector<ObjectRecord>& records) {
        ObjectStoreTransaction transaction;
        return transaction.Begin() && transaction.OpenDatabase(u"FV_CH_EDB") == OpenDatabaseResult::Ok &&
               transaction.SetRecords(records) && transaction.Commit();
    };
    // Each list is set over the one before it, so the count goes from 3 to 4, 2, 3 and 0. Both
    // growing and shrinking are covered.
    const std::vector<std::vector<ObjectRecord>> lists = {
        {ChannelLikeRecord(0), ChannelLikeRecord(5), ChannelLikeRecord(2),
         ChannelLikeRecord(3)},     // one changed, one more
        {ChannelLikeRecord(0), {}}, // shorter; an empty record
        {{}, {}, ChannelLikeRecord(9)},
        {},
    };
    for (const std::vector<ObjectRecord>& records : lists) {
        ASSERT_TRUE(set(records));
        EXPECT_EQ(Read(u"FV_CH_EDB"), records);
    }

    // A record that holds an identifier twice fails the whole.
    ASSERT_TRUE(set(lists[0]));
    // The first record is valid, yet it must not be kept either.
    EXPECT_FALSE(set({ChannelLikeRecord(4), {Property::UInt16(9, 1), Property::String(9, u"twice")}}));
    EXPECT_EQ(Read(u"FV_CH_EDB"), lists[0]);
}

TEST_F(ObjectStoreTest, AFailedReplacementLeavesThePreviousContentWhole) {
    const std::vector<ObjectRecord> old = {ChannelLikeRecord(0), ChannelLikeRecord(1), ChannelLikeRecord(2)};
    ASSERT_TRUE(Replace(u"FV_CH_EDB", old));

    // A record that holds an identifier twice is refused half way; committing then keeps nothing.
    {
        ObjectStoreTransaction transaction;
        ASSERT_TRUE(transaction.Begin());
        ASSERT_EQ(transaction.RecreateDatabase(u"FV_CH_EDB", kType), CreateDatabaseResult::Ok);
        ASSERT_EQ(transaction.OpenDatabase(u"FV_CH_EDB"), OpenDatabaseResult::Ok);
        EXPECT_TRUE(transaction.AppendRecord(ChannelLikeRecord(10)));
        EXPECT_FALSE(transaction.AppendRecord({Property::UInt16(9, 1), Property::String(9, u"twice")}));
        // The recreation and the first append had succeeded, so a partial commit would show one
        // record instead of the old three.
        EXPECT_FALSE(transaction.Commit());
    }
    EXPECT_EQ(Read(u"FV_CH_EDB"), old);

    // A transaction given up without a commit is rolled back with its object.
    {
        ObjectStoreTransaction transaction;
        ASSERT_TRUE(transaction.Begin());
        ASSERT_EQ(transaction.RecreateDatabase(u"FV_CH_EDB", kType), CreateDatabaseResult::Ok);
        // Meanwhile readers still see the committed content, without waiting.
        EXPECT_EQ(Read(u"FV_CH_EDB"), old);
    }
    EXPECT_EQ(Read(u"FV_CH_EDB"), old);
}

TEST_F(ObjectStoreTest, AProcessKilledWhileSavingLeavesTheOldOrTheNewContent) {
    std::vector<ObjectRecord> old;
    for (int i = 0; i < 50; ++i)
        old.push_back(ChannelLikeRecord(i));
    ASSERT_TRUE(Replace(u"FV_CH_EDB", old));

    // The child dies before its commit, after writing enough records that some reach the file.
    const std::vector<int> killed = RunInChildren(1, [](int) {
        ObjectStoreTransaction transaction;
        if (!transaction.Begin() ||
            transaction.RecreateDatabase(u"FV_CH_EDB", kType) != CreateDatabaseResult::Ok ||
            transaction.OpenDatabase(u"FV_CH_EDB") != OpenDatabaseResult::Ok)
            return 1;
        for (int i = 0; i < 20000; ++i)
            if (!transaction.AppendRecord(ChannelLikeRecord(1000 + i)))
                return 1;
        // SIGKILL can't be caught, so no destructor runs and nothing rolls back in the child. The
        // next process to open the store has to find the old content by itself.
        raise(SIGKILL);
        return 1;
    });
    // A status of 1 would mean that a step before the kill had failed, and the test would have
    // proved nothing.
    EXPECT_EQ(killed, std::vector<int>{-1});
    EXPECT_EQ(Read(u"FV_CH_EDB"), old);

    // A saving process that completes leaves the new content, and the store still takes writes.
    const std::vector<int> saved =
        RunInChildren(1, [](int) { return Replace(u"FV_CH_EDB", {ChannelLikeRecord(99)}) ? 0 : 1; });
    EXPECT_EQ(saved, std::vector<int>{0});
    EXPECT_EQ(Read(u"FV_CH_EDB"), std::vector<ObjectRecord>{ChannelLikeRecord(99)});
    // Writing to another database shows that the killed process left no lock behind.
    EXPECT_TRUE(Replace(u"FV_GR_EDB", {}));
}

TEST_F(ObjectStoreTest, ProcessesSavingAtOnceEachLeaveAWholeDatabase) {
    // The index ranges of the children don't overlap, since each has 200 records and the ranges
    // start 1000 apart. Every save must succeed, even when another process is writing.
    const std::vector<int> statuses = RunInChildren(3, [](int child) {
        std::vector<ObjectRecord> records;
        for (int i = 0; i < 200; ++i)
            records.push_back(ChannelLikeRecord(child * 1000 + i));
        for (int round = 0; round < 5; ++round)
            if (!Replace(u"FV_CH_EDB", records))
                return 1;
        return 0;
    });
    EXPECT_EQ(statuses, (std::vector<int>{0, 0, 0}));
    const std::vector<ObjectRecord> records = Read(u"FV_CH_EDB");
    // Must stop the test on failure, since front() below needs a record.
    ASSERT_EQ(records.size(), 200u);
    // All records come from the one child that saved last.
    const std::uint16_t first = records.front()[9].uint16Value;
    // If the first record holds 1000, record 5 must hold 1005; a record from another child would
    // break the run.
    for (std::size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(records[i][9].uint16Value, static_cast<std::uint16_t>(first + i));
}

TEST_F(ObjectStoreTest, TenThousandRecordsInOneTransaction) {
    std::vector<ObjectRecord> records;
    // Indexes stay below 65536, so property 9 is different in each record.
    for (int i = 0; i < 10000; ++i)
        records.push_back(ChannelLikeRecord(i));
    ASSERT_TRUE(Replace(u"FV_CH_EDB", records));
    EXPECT_EQ(Read(u"FV_CH_EDB"), records);
}

TEST_F(ObjectStoreTest, ADamagedRecordFailsTheReadWithoutHarm) {
    ASSERT_TRUE(Replace(u"FV_CH_EDB", {ChannelLikeRecord(0), ChannelLikeRecord(1)}));
    // Damage the stored record the way a broken file would: cut it inside a string.
    sqlite3* db = nullptr;
    // Opens the file with SQLite directly, past the store's own checks.
    ASSERT_EQ(sqlite3_open((root() / "objectstore.db").c_str(), &db), SQLITE_OK);
    // There is no WHERE clause, so both records are cut; substr counts from 1 and keeps the first
    // 12 units.
    ASSERT_EQ(sqlite3_exec(db, "UPDATE object_records SET properties = substr(properties, 1, 12)", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    // Filled beforehand to show that a read failing on damage also hands back an empty list, not
    // part of the content.
    std::vector<ObjectRecord> records = {ChannelLikeRecord(5)};
    EXPECT_EQ(ReadDatabase(u"FV_CH_EDB", records), OpenDatabaseResult::Other);
    EXPECT_TRUE(records.empty());
    // The next save mends it.
    ASSERT_TRUE(Replace(u"FV_CH_EDB", {ChannelLikeRecord(2)}));
    EXPECT_EQ(Read(u"FV_CH_EDB"), std::vector<ObjectRecord>{ChannelLikeRecord(2)});
}

} // namespace
} // namespace fv
