#pragma once

#include "sqlite/SqliteFile.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fv {

// Reads the channel's item file under its lock and makes the index's entries of folder match it in one
// transaction: items still there keep their words and take their new place, new items are added, items
// gone are dropped, and the channel's stamp becomes the file's. Gives an SQLite result code.
int ReindexChannel(SqliteFile& index, const std::string& folder, const std::filesystem::path& itemsInfo);

// A channel's folder name in the index and its item file.
using IndexedChannel = std::pair<std::string, std::filesystem::path>;

// The same for several channels, each item file read under its own channel's lock in turn with no
// transaction open, and the channels read written a batch at a time (about 2 million characters): few
// commits and new segments of the word index, and no long hold of the index for others to wait on.
int ReindexChannels(SqliteFile& index, const std::vector<IndexedChannel>& channels);

// Drops every entry of folder. Gives an SQLite result code.
int ForgetChannel(SqliteFile& index, const std::string& folder);

// Runs statement with parameters bound as texts, in order. Gives SQLITE_DONE when it ran to its end.
int RunWithTexts(const SqliteFile& index, const char* sql, std::initializer_list<std::string_view> texts);

} // namespace fv
