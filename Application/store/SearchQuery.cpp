// A search: the index brought in step with the item files, then asked.
#include "SearchIndex.h"
#include "SearchIndexEntries.h"
#include "SearchIndexFile.h"
#include "text/CodePages.h"

#include <map>
#include <set>
#include <sqlite3.h>

namespace fv {
namespace {

// The words of items that left stay in the index until it is made anew; once they outnumber the items
// (and are more than a few), the next search makes it anew.
constexpr std::int64_t kDeadRowsBeforeRebuild = 1000;

// Both limits must be passed: 1500 dead rows beside 2000 items stay, 2500 beside 2000 are cleared.
// Channels is emptied too, so CatchUp finds no stamp and reads every listed channel again.
int ClearWhenMostlyDead(SqliteFile& index) {
    SqliteStatement count(
        index, "SELECT (SELECT value FROM state WHERE name = 'dead'), (SELECT count(*) FROM items)");
    if (const int rc = count.Step(); rc != SQLITE_ROW)
        return rc;
    const std::int64_t dead = count.ColumnInt(0);
    if (dead <= kDeadRowsBeforeRebuild || dead <= count.ColumnInt(1))
        return SQLITE_OK;
    // 'delete-all' is the FTS5 command that empties a contentless table, which needs no texts for
    // it. One transaction keeps words, items and the dead count in agreement.
    return index.Execute("BEGIN IMMEDIATE; INSERT INTO words(words) VALUES('delete-all'); DELETE FROM items; "
                         "DELETE FROM channels; UPDATE state SET value = 0 WHERE name = 'dead'; COMMIT");
}

// How long a search waits for another writer of the index before it answers without the channels out of
// step.
constexpr int kCatchUpWaitMs = 250;

bool IsBusyResult(int result) {
    const int primary = result & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// The stamp of each channel in the index, by folder. Gives SQLITE_DONE when all were read.
int ReadIndexedStamps(SqliteFile& index, std::map<std::string, std::string>& indexed) {
    SqliteStatement stamps(index, "SELECT folder, stamp FROM channels");
    int rc;
    while ((rc = stamps.Step()) == SQLITE_ROW)
        indexed.insert_or_assign(std::string(stamps.ColumnBlob(0)), std::string(stamps.ColumnBlob(1)));
    return rc;
}

// Reads again every channel whose item file is not the one indexed, and forgets those not listed. While
// another connection writes the index, the channels still out of step go to stale and those it could not
// forget to unlisted, whose items the answer leaves out.
int CatchUp(SqliteFile& index, const std::vector<SearchedChannel>& channels, std::set<std::string>& stale,
            std::set<std::string>& unlisted) {
    if (const int rc = ClearWhenMostlyDead(index); rc != SQLITE_OK && !IsBusyResult(rc))
        return rc;
    std::map<std::string, std::string> indexed;
    if (const int rc = ReadIndexedStamps(index, indexed); rc != SQLITE_DONE)
        return rc;
    std::set<std::string> listed;
    std::vector<IndexedChannel> outOfStep;
    for (const SearchedChannel& channel : channels) {
        std::string folder = utf8Encode(channel.folderName);
        listed.insert(folder);
        const auto found = indexed.find(folder);
        if (found == indexed.end() || found->second != ItemFileStamp(channel.itemsInfo))
            outOfStep.emplace_back(std::move(folder), channel.itemsInfo);
    }
    if (!outOfStep.empty()) {
        if (const int rc = ReindexChannels(index, outOfStep); IsBusyResult(rc)) {
            // Batches written before the other writer came are in step.
            std::map<std::string, std::string> now;
            const bool read = ReadIndexedStamps(index, now) == SQLITE_DONE;
            for (const auto& [folder, itemsInfo] : outOfStep) {
                const auto found = now.find(folder);
                if (!read || found == now.end() || found->second != ItemFileStamp(itemsInfo))
                    stale.insert(folder);
            }
        } else if (rc != SQLITE_OK) {
            return rc;
        } else if (const int vacuum = index.Execute("PRAGMA incremental_vacuum");
                   vacuum != SQLITE_OK && !IsBusyResult(vacuum)) {
            // The pages that merging the word index's segments left free go back to the file system.
            return vacuum;
        }
    }
    for (const auto& [folder, stamp] : indexed) {
        if (listed.contains(folder))
            continue;
        if (const int rc = ForgetChannel(index, folder); IsBusyResult(rc))
            unlisted.insert(folder);
        else if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

// Keeps a missing text (NULL) apart from an empty one.
std::optional<std::u16string> OptionalText(const SqliteStatement& row, int column) {
    if (row.ColumnIsNull(column))
        return std::nullopt;
    return utf8Decode(row.ColumnBlob(column));
}

int Ask(SqliteFile& index, const SearchRequest& request, std::vector<SearchHit>& hits) {
    SqliteStatement query(
        index, "SELECT channels.folder, items.offset, items.unread, items.title, items.link, items.date, "
               "items.descoffset "
               "FROM words JOIN items ON items.id = words.rowid JOIN channels ON channels.id = items.channel "
               "WHERE words MATCH ?1 AND (?2 = '' OR channels.folder = ?2) AND (?3 = 0 OR items.unread = 1) "
               "ORDER BY items.sortdate DESC, items.position, channels.folder");
    if (query.prepared() != SQLITE_OK)
        return query.prepared();
    query.BindText(1, utf8Encode(request.query));
    query.BindText(2, request.folderName ? utf8Encode(*request.folderName) : std::string());
    query.BindInt(3, request.unreadOnly ? 1 : 0);
    int rc;
    while ((rc = query.Step()) == SQLITE_ROW) {
        SearchHit hit;
        hit.folderName = utf8Decode(query.ColumnBlob(0));
        hit.recordOffset = static_cast<std::uint32_t>(query.ColumnInt(1));
        hit.read = query.ColumnInt(2) == 0;
        hit.title = OptionalText(query, 3);
        hit.link = OptionalText(query, 4);
        hit.date = OptionalText(query, 5);
        hit.descriptionOffset = static_cast<std::int32_t>(query.ColumnInt(6));
        hits.push_back(std::move(hit));
    }
    return rc;
}

} // namespace

SearchAnswer SearchItems(const std::vector<SearchedChannel>& channels, const SearchRequest& request) {
    SearchAnswer answer;
    // A damaged index is made anew once and searched again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SqliteFile index;
        if (!OpenSearchIndex(index, false)) {
            answer.outcome = SearchOutcome::NoIndex;
            return answer;
        }
        std::set<std::string> stale;
        std::set<std::string> unlisted;
        sqlite3_busy_timeout(index.handle(), kCatchUpWaitMs);
        int rc = CatchUp(index, channels, stale, unlisted);
        sqlite3_busy_timeout(index.handle(), SqliteFile::kSqliteBusyTimeoutMs);
        if (rc == SQLITE_OK) {
            answer.hits.clear();
            rc = Ask(index, request, answer.hits);
            if (rc == SQLITE_DONE) {
                // Items of channels out of step may be gone from their files.
                if (!stale.empty() || !unlisted.empty())
                    std::erase_if(answer.hits, [&](const SearchHit& hit) {
                        const std::string folder = utf8Encode(hit.folderName);
                        return stale.contains(folder) || unlisted.contains(folder);
                    });
                answer.leftOut.clear();
                for (const std::string& folder : stale)
                    answer.leftOut.push_back(utf8Decode(folder));
                answer.outcome = SearchOutcome::Found;
                return answer;
            }
            // The query's own faults (syntax, an unknown column) come as plain errors of the statement.
            if ((rc & 0xFF) == SQLITE_ERROR) {
                answer.hits.clear();
                answer.outcome = SearchOutcome::MalformedQuery;
                return answer;
            }
        }
        if (!IsDamagedFileResult(rc))
            break;
        index.Close();
        DiscardSearchIndex();
    }
    answer.hits.clear();
    answer.outcome = SearchOutcome::NoIndex;
    return answer;
}

} // namespace fv
