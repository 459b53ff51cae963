#pragma once

#include "ItemMatchIndex.h"

#include <filesystem>

namespace fv {

// The index of the items of a channel's item file, for telling the items of a document that the channel
// already has: only the index stays in memory; the file stays open, and a candidate's texts are read
// from it again to confirm a match. Positions are record offsets. A missing or unreadable file has no
// items.
ItemMatchIndex IndexItemFile(const std::filesystem::path& path);

} // namespace fv
