#pragma once

#include "FeedReading.h"

#include <filesystem>
#include <string_view>

namespace fv {

// Writes the items of an RSS 2.0 document (also 0.9x, and without a version) that its channel folder (the
// document's folder) does not know yet into new_items.dt there.
ReadOutcome ReadRssDocument(const std::filesystem::path& documentPath, FeedReading& reading);

// The rss element is the root whatever its version attribute says, and also without one.
bool IsRssRootTag(std::string_view tagText);

} // namespace fv
