#pragma once

#include "FeedItem.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace fv {

// Appends one text field (tag byte, 32-bit character count, UTF-16LE characters) to out; nothing when
// the text is absent.
void WriteItemField(std::string& out, const std::optional<std::u16string>& text, std::uint8_t tag);
void WriteItemField(std::string& out, std::u16string_view text, std::uint8_t tag);

class ItemFileReader;

// Reads the records of an item file from its start, handing each to visit with its offset and fields
// (titles with HTML's named references decoded) until visit says false. False at a record that does not
// begin with the start byte (the walk ends there); a damaged record is handed over with what could be
// read of it and ends the walk.
bool WalkItemRecords(ItemFileReader& reader, const std::function<bool(FeedItem& entry)>& visit);
// Reads the fields of the record at recordOffset (the byte after its start byte) into a fresh entry, as
// WalkItemRecords hands them over.
void ReadItemRecord(ItemFileReader& reader, std::uint32_t recordOffset, FeedItem& entry);

// Whether LoadItemList would find at least one record in the file.
bool HasItemRecords(const std::filesystem::path& path);

// Appends the records of an item file to list. False when the file cannot be opened (list unchanged) or
// when a record does not begin with the start byte (the entries read so far stay).
bool LoadItemList(FeedItemList& list, const std::filesystem::path& path);

// The description whose count stands at offset in an open item file; none when offset <= 0 or unreadable.
std::optional<std::u16string> ReadItemDescription(std::FILE* file, std::int32_t offset);
std::optional<std::u16string> ReadItemDescription(const std::filesystem::path& path, std::int32_t offset);

// Sets one record's read flag and keeps the unread count at the head of the file in step.
void SetItemReadFlag(const std::filesystem::path& path, std::uint32_t recordOffset, std::uint8_t value);

// The unread count at the head of an item file; 0 when it cannot be read.
std::int32_t ReadItemFileCount(const std::filesystem::path& path);

} // namespace fv
