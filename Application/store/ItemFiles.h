#pragma once

#include "FeedItem.h"
#include "RefreshMode.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace fv {

// Appends one text field (tag byte, 32-bit character count, UTF-16LE characters) to out; nothing when
// the text is absent.
void WriteItemField(std::string& out, const std::optional<std::u16string>& text, std::uint8_t tag);
void WriteItemField(std::string& out, std::u16string_view text, std::uint8_t tag);

// Appends the records of an item file to list. False when the file cannot be opened (list unchanged) or
// when a record does not begin with the start byte (the entries read so far stay).
bool LoadItemList(FeedItemList& list, const std::filesystem::path& path);

// The description whose count stands at offset in an open item file; none when offset <= 0 or unreadable.
std::optional<std::u16string> ReadItemDescription(std::FILE* file, std::int32_t offset);
std::optional<std::u16string> ReadItemDescription(const std::filesystem::path& path, std::int32_t offset);

// Sets one record's read flag and keeps the unread count at the head of the file in step.
void SetItemReadFlag(const std::filesystem::path& path, std::uint32_t recordOffset, std::uint8_t value);

// Drops the read records (all records with clearAll) that are not marked to keep, deleting their local
// pictures; returns the new unread count (0 when items_info.dt cannot be opened).
std::int32_t CompactItemFile(const std::filesystem::path& channelFolder, bool clearAll);

// Appends entry as a record to out, its description read from the open source item file.
void WriteMergedItem(std::string& out, const FeedItem& entry, std::FILE* source);

// Refresh mode 1: items_info.dt becomes exactly the items of new_items.dt, known ones keeping their texts
// and read marks.
void SynchronizeItemFiles(const std::filesystem::path& newItemsPath, const std::filesystem::path& itemsInfoPath);

// Folds new_items.dt of the same folder into items_info.dt by the refresh mode (1, 2 or 3).
void MergeNewItems(const std::filesystem::path& itemsInfoPath, RefreshMode mode, bool showWaitCursor);

// The unread count at the head of an item file; 0 when it cannot be read.
std::int32_t ReadItemFileCount(const std::filesystem::path& path);

} // namespace fv
