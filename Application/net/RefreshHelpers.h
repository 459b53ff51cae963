#pragma once

#include "store/ChannelRecords.h"
#include "time/SystemTime.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace fv {

// Whole minutes from earlier to later, negative when later comes first. Each time goes through its
// file time; a time that is no valid date counts as the start of the file-time epoch.
std::int64_t minutesBetween(const SystemTime& earlier, const SystemTime& later);

// The channel was never refreshed, or its minimum interval (its last ttl while the interval is 0) has
// passed since it was. A channel refreshed less than a full minute ago is never due.
bool isDue(const ChannelRecord& channel, const SystemTime& now);

// Scheme, host and port of url: the text before the first "/" that stands alone (no "/" directly before
// or after it); the whole url when it has none. A result that would not fit limit characters (the
// terminating zero counted) is cut to fit and ends in "..." instead.
std::u16string siteRoot(std::u16string_view url, std::size_t limit = kUrlCapacity);

// The file can be opened for reading.
bool fileExists(const std::filesystem::path& path);

} // namespace fv
