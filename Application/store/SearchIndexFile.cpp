#include "SearchIndexFile.h"

#include "DeviceRoot.h"

#include <sqlite3.h>
#include <sys/stat.h>

namespace fv {
namespace {

// The layout of the tables below; an index of another layout is made anew.
constexpr std::int64_t kIndexLayout = 2;

// channels holds each channel's stamp; items holds what a hit shows and where its record stands; words is
// the full-text index over the items' titles and description texts, without a copy of the texts
// (contentless), so that the index stays small. A contentless table cannot drop a row without its text, so
// the rows of items that left stay in words unreferenced (counted in state "dead") until the index is made
// anew; AUTOINCREMENT keeps their ids from being given to new items.
constexpr const char* kSchema = R"(
CREATE TABLE channels(id INTEGER PRIMARY KEY, folder TEXT NOT NULL UNIQUE, stamp TEXT NOT NULL);
CREATE TABLE items(id INTEGER PRIMARY KEY AUTOINCREMENT, channel INTEGER NOT NULL, identity INTEGER NOT NULL,
                   offset INTEGER NOT NULL, descoffset INTEGER NOT NULL, position INTEGER NOT NULL,
                   unread INTEGER NOT NULL,
                   sortdate INTEGER NOT NULL, title TEXT, link TEXT, date TEXT);
CREATE INDEX items_by_channel ON items(channel, offset);
CREATE VIRTUAL TABLE words USING fts5(title, body, content='', columnsize=0,
                                      tokenize='unicode61 remove_diacritics 2');
CREATE TABLE state(name TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;
INSERT INTO state VALUES('dead', 0);
INSERT INTO state VALUES('layout', 2);
)";

bool OpenedWhole(SqliteFile& index) {
    {
        SqliteStatement layout(index, "SELECT value FROM state WHERE name = 'layout'");
        if (layout.prepared() != SQLITE_OK || layout.Step() != SQLITE_ROW ||
            layout.ColumnInt(0) != kIndexLayout)
            return false;
    }
    // The pages that merging the word index's segments leaves free are given back after each catch-up
    // (incremental vacuum). The setting takes hold only through a VACUUM, done here once, while the new file
    // is still empty; one that fails (another process opens the file too) is done at a later opening.
    bool vacuumed = true;
    {
        SqliteStatement setting(index, "PRAGMA auto_vacuum");
        vacuumed =
            setting.prepared() != SQLITE_OK || setting.Step() != SQLITE_ROW || setting.ColumnInt(0) != 0;
    }
    if (!vacuumed)
        index.Execute("PRAGMA auto_vacuum=INCREMENTAL; VACUUM");
    // The index is a cache of the item files and is never synchronised to the disk: a change of the item
    // files pays no wait for it. A crash of the system may lose its last changes, which the stamps then
    // show as out of step, or damage it, which makes it anew.
    return index.Execute("PRAGMA synchronous=OFF") == SQLITE_OK;
}

} // namespace

std::filesystem::path SearchIndexPath() {
    return DeviceRoot() / "search.db";
}

bool IsDamagedFileResult(int result) {
    const int primary = result & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

void DiscardSearchIndex() {
    std::error_code ignored;
    const std::string path = SearchIndexPath().string();
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(path + suffix, ignored);
}

bool OpenSearchIndex(SqliteFile& index, bool onlyWhenPresent) {
    std::error_code error;
    if (onlyWhenPresent && !std::filesystem::exists(SearchIndexPath(), error))
        return false;
    const int result = index.Open(SearchIndexPath(), kSchema);
    if (result == SQLITE_OK && OpenedWhole(index))
        return true;
    if (result != SQLITE_OK && !IsDamagedFileResult(result))
        return false; // busy or unwritable: the changes stay out of step and are caught up later
    // Damaged, or of another version: the index is made again from the item files.
    index.Close();
    DiscardSearchIndex();
    return index.Open(SearchIndexPath(), kSchema) == SQLITE_OK && OpenedWhole(index);
}

std::string ItemFileStamp(const std::filesystem::path& itemsInfo) {
    struct stat status {};
    if (stat(itemsInfo.c_str(), &status) != 0)
        return {};
    return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino) + ":" +
           std::to_string(status.st_size) + ":" + std::to_string(status.st_mtim.tv_sec) + "." +
           std::to_string(status.st_mtim.tv_nsec) + ":" + std::to_string(status.st_ctim.tv_sec) + "." +
           std::to_string(status.st_ctim.tv_nsec);
}

std::string IndexedFolderName(const std::filesystem::path& itemsInfo) {
    const std::filesystem::path folder = itemsInfo.parent_path();
    const std::filesystem::path channels = folder.parent_path();
    if (channels.filename() != "Channels")
        return {};
    // Inside the device root, as the channels folder always is (a storage card is a link there).
    const std::filesystem::path relative = channels.lexically_relative(DeviceRoot());
    if (relative.empty() || *relative.begin() == "..")
        return {};
    return folder.filename().string();
}

} // namespace fv
