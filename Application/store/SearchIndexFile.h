#pragma once

#include "sqlite/SqliteFile.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace fv {

// search.db at the device root: the full-text index of every channel's items. It is a cache of the item
// files: whatever it holds is checked against them (ItemFileStamp) before it is used, and a file that
// cannot be read as the index is removed and made again.
std::filesystem::path SearchIndexPath();

// Opens the index, making it when it is missing and anew when it is damaged or of another version.
// With onlyWhenPresent, an index that does not exist stays so (false): a change of the item files has
// nothing to follow then, and the first search builds it. False when it cannot be opened.
bool OpenSearchIndex(SqliteFile& index, bool onlyWhenPresent);

// Removes a damaged index with its log, so that the next opening makes it anew.
void DiscardSearchIndex();

// Whether an SQLite result says that the file is no database or is damaged.
bool IsDamagedFileResult(int result);

// What identifies one state of an item file: device, inode, size and change time. An in-place change (a
// read mark) or a replacement (a merge) gives another stamp; "" for a file that does not exist.
std::string ItemFileStamp(const std::filesystem::path& itemsInfo);

// The folder name under which the index keeps a channel's items ("channel3"), or "" when itemsInfo is no
// item file of the device's channels folder (a document read into a folder of its own).
std::string IndexedFolderName(const std::filesystem::path& itemsInfo);

} // namespace fv
