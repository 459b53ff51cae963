#include "SearchIndexEntries.h"

#include "ChannelLock.h"
#include "FileHandle.h"
#include "ItemFiles.h"
#include "ItemSearchText.h"
#include "SearchIndexFile.h"
#include "text/CodePages.h"
#include "time/StoredDate.h"

#include <sqlite3.h>
#include <unordered_map>

namespace fv {
namespace {

// An item's identity within its channel: its texts, which stay the same while the item stays in the list,
// whatever place a merge gives it. Read marks are no part of it.
class ItemIdentity {
  public:
    // The size goes in before the units: "ab" gives 3, a, b. The pairs "ab", "c" and "a", "bc"
    // therefore feed different sequences, although their letters run together the same.
    void add(const std::optional<std::u16string>& text) {
        mix(text ? text->size() + 1 : 0); // absent and empty texts differ, and no text runs into the next
        if (text)
            for (const char16_t unit : *text)
                mix(unit);
    }
    std::int64_t value() const { return static_cast<std::int64_t>(hash_); }

  private:
    // Takes 16 bits at a time by shifting, so the host's byte order plays no part. The result is
    // stored in the index: if these steps changed, the stored rows would no longer match and the
    // items would be added anew.
    void mix(std::uint64_t unit) {
        for (int shift = 0; shift < 64; shift += 16) {
            hash_ ^= (unit >> shift) & 0xFFFF;
            hash_ *= 0x100000001b3ULL; // FNV-1a
        }
    }
    std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

// Newest first across channels: the date as the item list shows it, year to minute; 0 without a date.
std::int64_t SortDate(const std::optional<std::u16string>& date) {
    SystemTime st;
    if (!date || !ParseRfc822Date(*date, st))
        return 0;
    // Each field takes two decimal digits, so number order is time order: 14:07 on 5 March 2024
    // becomes 202403051407.
    return (((std::int64_t{st.year} * 100 + st.month) * 100 + st.day) * 100 + st.hour) * 100 + st.minute;
}

// An absent text becomes an empty one, which NULLIF in the insert below stores as NULL.
std::string Utf8(const std::optional<std::u16string>& text) {
    return text ? utf8Encode(*text) : std::string();
}

struct IndexedItem {
    // Points into the list given to ReadItems, which has to outlive the entries.
    const FeedItem* item;
    std::optional<std::u16string> description;
    std::int64_t identity;
};

std::vector<IndexedItem> ReadItems(const FeedItemList& items, std::FILE* file) {
    std::vector<IndexedItem> read;
    read.reserve(items.size());
    for (const FeedItem& item : items) {
        IndexedItem entry{&item, ReadItemDescription(file, item.descriptionOffset), 0};
        ItemIdentity identity;
        identity.add(item.title);
        identity.add(item.link);
        identity.add(item.date);
        identity.add(entry.description);
        entry.identity = identity.value();
        read.push_back(std::move(entry));
    }
    return read;
}

// Success is SQLITE_DONE here, not SQLITE_OK, and the callers compare with that.
int AddDeadRows(SqliteFile& index, std::int64_t count) {
    SqliteStatement dead(index, "UPDATE state SET value = value + ? WHERE name = 'dead'");
    dead.BindInt(1, count);
    return dead.prepared() != SQLITE_OK ? dead.prepared() : dead.Step();
}

int WriteEntries(SqliteFile& index, const std::string& folder, const std::string& stamp,
                 const std::vector<IndexedItem>& items) {
    std::int64_t channel = 0;
    {
        // The channel's row takes its new stamp first: the whole is one transaction.
        SqliteStatement stamped(index,
                                "INSERT INTO channels(folder, stamp) VALUES(?, ?) "
                                "ON CONFLICT(folder) DO UPDATE SET stamp = excluded.stamp RETURNING id");
        stamped.BindText(1, folder);
        stamped.BindText(2, stamp);
        if (const int rc = stamped.Step(); rc != SQLITE_ROW)
            return rc;
        channel = stamped.ColumnInt(0);
    }
    std::unordered_multimap<std::int64_t, std::int64_t> known; // identity -> row
    {
        SqliteStatement rows(index, "SELECT identity, id FROM items WHERE channel = ?");
        rows.BindInt(1, channel);
        int rc;
        while ((rc = rows.Step()) == SQLITE_ROW)
            known.emplace(rows.ColumnInt(0), rows.ColumnInt(1));
        if (rc != SQLITE_DONE)
            return rc;
    }
    SqliteStatement moved(
        index, "UPDATE items SET offset = ?, descoffset = ?, position = ?, unread = ? WHERE id = ?");
    SqliteStatement added(
        index, "INSERT INTO items(channel, identity, offset, descoffset, position, unread, sortdate, "
               "title, link, date) VALUES(?, ?, ?, ?, ?, ?, ?, NULLIF(?, ''), NULLIF(?, ''), "
               "NULLIF(?, '')) RETURNING id");
    SqliteStatement words(index, "INSERT INTO words(rowid, title, body) VALUES(?, ?, ?)");
    for (const SqliteStatement* statement : {&moved, &added, &words})
        if (statement->prepared() != SQLITE_OK)
            return statement->prepared();
    std::int64_t position = 0;
    for (const IndexedItem& entry : items) {
        const FeedItem& item = *entry.item;
        const auto found = known.find(entry.identity);
        if (found != known.end()) {
            moved.BindInt(1, item.recordOffset);
            moved.BindInt(2, item.descriptionOffset);
            moved.BindInt(3, position);
            moved.BindInt(4, item.readFlag == 0 ? 1 : 0);
            moved.BindInt(5, found->second);
            known.erase(found);
            if (const int rc = moved.Step(); rc != SQLITE_DONE)
                return rc;
            moved.Reset();
        } else {
            added.BindInt(1, channel);
            added.BindInt(2, entry.identity);
            added.BindInt(3, item.recordOffset);
            added.BindInt(4, item.descriptionOffset);
            added.BindInt(5, position);
            added.BindInt(6, item.readFlag == 0 ? 1 : 0);
            added.BindInt(7, SortDate(item.date));
            added.BindText(8, Utf8(item.title));
            added.BindText(9, Utf8(item.link));
            added.BindText(10, Utf8(item.date));
            if (const int rc = added.Step(); rc != SQLITE_ROW)
                return rc;
            const std::int64_t row = added.ColumnInt(0);
            added.Reset();
            words.BindInt(1, row);
            words.BindText(2, Utf8(item.title));
            words.BindText(3, entry.description ? utf8Encode(SearchableText(*entry.description))
                                                : std::string());
            if (const int rc = words.Step(); rc != SQLITE_DONE)
                return rc;
            words.Reset();
        }
        ++position;
    }
    // Items that left the list: their rows go, their words stay unreferenced.
    SqliteStatement gone(index, "DELETE FROM items WHERE id = ?");
    for (const auto& [identity, row] : known) {
        gone.BindInt(1, row);
        if (const int rc = gone.Step(); rc != SQLITE_DONE)
            return rc;
        gone.Reset();
    }
    const int rc = AddDeadRows(index, static_cast<std::int64_t>(known.size()));
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// A channel's item file as read for the index: the stamp it had, its records and their texts.
struct ChannelRead {
    const std::string* folder;
    std::string stamp;
    FeedItemList list;
    std::vector<IndexedItem> items; // over list
};

// Read under the channel's lock, with no transaction of the index open: an operation on a channel (a
// read mark, a merge without a follower) writes the index while it holds the channel, so the index is
// never held while the channel is waited for.
ChannelRead ReadChannel(const std::string& folder, const std::filesystem::path& itemsInfo) {
    ChannelRead read{&folder, {}, {}, {}};
    const ChannelFilesLock lock(itemsInfo.parent_path());
    read.stamp = ItemFileStamp(itemsInfo);
    LoadItemList(read.list, itemsInfo);
    FileHandle file = OpenFile(itemsInfo, "rb");
    read.items = ReadItems(read.list, file.get());
    return read;
}

// How much text the channels read for one transaction may hold (items, and description characters)
// before it is written: it bounds the memory of a catch-up of many channels, and the time that a
// search or a read mark waits for the index.
constexpr std::size_t kBatchUnits = 2'000'000;

// Runs body inside one write transaction; rolled back when it fails.
template <typename Body> int InTransaction(SqliteFile& index, Body body) {
    // IMMEDIATE asks for the write lock at once, so a busy index fails here and not halfway
    // through the body.
    int rc = index.Execute("BEGIN IMMEDIATE");
    if (rc != SQLITE_OK)
        return rc;
    rc = body();
    if (rc == SQLITE_OK)
        rc = index.Execute("COMMIT");
    // A failed COMMIT can leave the transaction open, so it is rolled back too; rc keeps the first
    // failure.
    if (rc != SQLITE_OK)
        index.Execute("ROLLBACK");
    return rc;
}

} // namespace

int RunWithTexts(const SqliteFile& index, const char* sql, std::initializer_list<std::string_view> texts) {
    SqliteStatement statement(index, sql);
    if (statement.prepared() != SQLITE_OK)
        return statement.prepared();
    // SQLite numbers parameters from 1, hence the increment before each bind.
    int parameter = 0;
    for (const std::string_view text : texts)
        statement.BindText(++parameter, text);
    return statement.Step();
}

int ReindexChannel(SqliteFile& index, const std::string& folder, const std::filesystem::path& itemsInfo) {
    return ReindexChannels(index, {{folder, itemsInfo}});
}

int ReindexChannels(SqliteFile& index, const std::vector<IndexedChannel>& channels) {
    std::vector<ChannelRead> batch;
    std::size_t batchUnits = 0;
    const auto writeBatch = [&index, &batch, &batchUnits] {
        const int rc = InTransaction(index, [&batch, &index] {
            for (const ChannelRead& read : batch)
                if (const int written = WriteEntries(index, *read.folder, read.stamp, read.items);
                    written != SQLITE_OK)
                    return written;
            return SQLITE_OK;
        });
        batch.clear();
        batchUnits = 0;
        return rc;
    };
    for (const auto& [folder, itemsInfo] : channels) {
        batch.push_back(ReadChannel(folder, itemsInfo));
        for (const IndexedItem& item : batch.back().items)
            batchUnits += 1 + (item.description ? item.description->size() : 0);
        if (batchUnits >= kBatchUnits)
            if (const int rc = writeBatch(); rc != SQLITE_OK)
                return rc;
    }
    return batch.empty() ? SQLITE_OK : writeBatch();
}

int ForgetChannel(SqliteFile& index, const std::string& folder) {
    return InTransaction(index, [&] {
        SqliteStatement count(index, "SELECT count(*) FROM items "
                                     "WHERE channel = (SELECT id FROM channels WHERE folder = ?)");
        count.BindText(1, folder);
        if (const int rc = count.Step(); rc != SQLITE_ROW)
            return rc;
        if (const int rc = AddDeadRows(index, count.ColumnInt(0)); rc != SQLITE_DONE)
            return rc;
        for (const char* sql :
             {"DELETE FROM items WHERE channel = (SELECT id FROM channels WHERE folder = ?)",
              "DELETE FROM channels WHERE folder = ?"})
            if (const int rc = RunWithTexts(index, sql, {folder}); rc != SQLITE_DONE)
                return rc;
        return SQLITE_OK;
    });
}

} // namespace fv
