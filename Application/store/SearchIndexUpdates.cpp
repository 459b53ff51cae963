// The hooks by which the index follows the item files' operations.
#include "ItemFileFormat.h"
#include "SearchIndex.h"
#include "SearchIndexEntries.h"
#include "SearchIndexFile.h"
#include "SearchIndexFollowing.h"
#include "text/CodePages.h"

#include <sqlite3.h>

namespace fv {
namespace {

// How long a read mark, which may be given on the window's thread, waits for another writer of the index
// (a refresh's follower writing a batch). Past that the index stays out of step with the channel, which
// its stamp shows, and the next search reads the channel again.
constexpr int kReadMarkWaitMs = 50;

} // namespace

void IndexChannelItems(const std::filesystem::path& itemsInfo) {
    const std::string folder = IndexedFolderName(itemsInfo);
    if (folder.empty() || HandToFollower(folder, itemsInfo))
        return;
    SqliteFile index;
    if (!OpenSearchIndex(index, true))
        return;
    if (IsDamagedFileResult(ReindexChannel(index, folder, itemsInfo)))
        DiscardSearchIndex();
}

// The index keys its rows by the UTF-8 form of the folder name, hence the conversion.
void ForgetIndexedChannel(std::u16string_view folderName) {
    SqliteFile index;
    if (!OpenSearchIndex(index, true))
        return;
    if (IsDamagedFileResult(ForgetChannel(index, utf8Encode(folderName))))
        DiscardSearchIndex();
}

// Must be constructed before the item file is written, as the stamp taken here is what follow
// compares with. The later initialisers read itemsInfo_ because the parameter has been moved from.
InPlaceItemChange::InPlaceItemChange(std::filesystem::path itemsInfo)
    : itemsInfo_(std::move(itemsInfo)), stampBefore_(ItemFileStamp(itemsInfo_)),
      folderName_(IndexedFolderName(itemsInfo_)) {}

void InPlaceItemChange::followReadFlag(std::uint32_t recordOffset, bool read) const {
    follow(recordOffset, read);
}

void InPlaceItemChange::followAllMarked(bool read) const {
    follow(std::nullopt, read);
}

void InPlaceItemChange::follow(std::optional<std::uint32_t> recordOffset, bool read) const {
    const std::string stampAfter = ItemFileStamp(itemsInfo_);
    SqliteFile index;
    if (folderName_.empty() || stampAfter == stampBefore_ || !OpenSearchIndex(index, true))
        return;
    sqlite3_busy_timeout(index.handle(), kReadMarkWaitMs);
    if (index.Execute("BEGIN IMMEDIATE") != SQLITE_OK)
        return;
    // Only an index that was in step with the file before the change is brought in step with it after.
    SqliteStatement restamp(index, "UPDATE channels SET stamp = ? WHERE folder = ? AND stamp = ?");
    restamp.BindText(1, stampAfter);
    restamp.BindText(2, folderName_);
    restamp.BindText(3, stampBefore_);
    int rc = restamp.Step();
    if (rc == SQLITE_DONE && index.ChangedRows() == 1) {
        SqliteStatement marks(index, recordOffset
                                         ? "UPDATE items SET unread = ?1 WHERE channel = (SELECT id FROM "
                                           "channels WHERE folder = ?2) AND offset = ?3"
                                         : "UPDATE items SET unread = ?1 WHERE channel = (SELECT id FROM "
                                           "channels WHERE folder = ?2)");
        marks.BindInt(1, read ? 0 : 1);
        marks.BindText(2, folderName_);
        if (recordOffset)
            marks.BindInt(3, *recordOffset);
        rc = marks.Step();
    }
    if (rc != SQLITE_DONE || index.Execute("COMMIT") != SQLITE_OK)
        index.Execute("ROLLBACK");
}

// Call it before the folders are moved, since the old stamps cannot be had afterwards. A folder
// that cannot be listed gives an empty list.
std::vector<std::pair<std::string, std::string>>
StampChannelFolders(const std::filesystem::path& channelsFolder) {
    std::vector<std::pair<std::string, std::string>> stamps;
    std::error_code error;
    for (std::filesystem::directory_iterator it(channelsFolder, error), end; !error && it != end;
         it.increment(error))
        stamps.emplace_back(it->path().filename().string(),
                            ItemFileStamp(it->path() / itemfile::kItemsInfoName));
    return stamps;
}

// A copy has another inode and so another stamp despite equal bytes. Only rows still holding the
// old stamp are changed.
void CarryIndexedStamps(const std::vector<std::pair<std::string, std::string>>& stampsBefore,
                        const std::filesystem::path& channelsFolder) {
    SqliteFile index;
    if (!OpenSearchIndex(index, true) || index.Execute("BEGIN IMMEDIATE") != SQLITE_OK)
        return;
    SqliteStatement restamp(index, "UPDATE channels SET stamp = ? WHERE folder = ? AND stamp = ?");
    for (const auto& [folder, before] : stampsBefore) {
        restamp.BindText(1, ItemFileStamp(channelsFolder / folder / itemfile::kItemsInfoName));
        restamp.BindText(2, folder);
        restamp.BindText(3, before);
        if (restamp.Step() != SQLITE_DONE) {
            index.Execute("ROLLBACK");
            return;
        }
        // The statement must be reset before it can take the next folder's values.
        restamp.Reset();
    }
    if (index.Execute("COMMIT") != SQLITE_OK)
        index.Execute("ROLLBACK");
}

} // namespace fv
