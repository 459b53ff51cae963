#pragma once

#include "store/ChannelRecords.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

// Where a channel's site keeps its favicon.ico, and whether the channel folder has it already.
namespace fv {

// Scheme, host and port of url: the text before the first "/" that stands alone (no "/" directly before
// or after it); the whole url when it has none. A result that would not fit limit characters (the
// terminating zero counted) is cut to fit and ends in "..." instead.
std::u16string SiteRoot(std::u16string_view url, std::size_t limit = kUrlCapacity);

// The file can be opened for reading.
bool IsReadableFile(const std::filesystem::path& path);

} // namespace fv
