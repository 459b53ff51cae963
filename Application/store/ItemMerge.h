#pragma once

#include "RefreshMode.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace fv {

// Drops the read records (all records with clearAll) that are not marked to keep, deleting their local
// pictures; returns the new unread count (0 when items_info.dt cannot be opened).
std::int32_t CompactItemFile(const std::filesystem::path& channelFolder, bool clearAll);

// Refresh mode 1: items_info.dt becomes exactly the items of new_items.dt, known ones keeping their texts
// and read marks. On failure (the error: a full disk) items_info.dt stays as it was.
std::error_code SynchronizeItemFiles(const std::filesystem::path& newItemsPath,
                                     const std::filesystem::path& itemsInfoPath);

// Folds new_items.dt of the same folder into items_info.dt by the refresh mode (1, 2 or 3) in one
// replacement of items_info.dt, and removes new_items.dt. A merge that cannot be written completely gives
// its error and leaves items_info.dt exactly as it was, read marks and pictures included; its
// new_items.dt is removed all the same, so that the reading is never taken in part.
std::error_code MergeNewItems(const std::filesystem::path& itemsInfoPath, RefreshMode mode, bool showWaitCursor);

} // namespace fv
