#pragma once

#include "ItemImageLoader.h"
#include "store/RefreshMode.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace fv {

// What one reading of a channel document is given and what it gives back.
struct FeedReading {
    // In: the channel's refresh mode, already resolved to 1, 2 or 3.
    RefreshMode mode = RefreshMode::Synchronize;
    // In: download the pictures of new items (needs loader).
    bool loadImages = false;
    ItemImageLoader* loader = nullptr;
    // In: take the channel title from the document (at most 99 characters) into title.
    bool wantTitle = false;

    // Out.
    bool hasNewItems = false;
    int newItems = 0;
    std::u16string title;
    std::optional<int> ttlMinutes; // RSS 2.0 only, when the channel has a ttl element

    bool cancelled() const { return loader != nullptr && loader->cancelled(); }
};

inline constexpr std::size_t kMaxTitleLength = 99;

// Each reader writes the items of documentPath that its channel folder (the document's folder) does not
// know yet into new_items.dt there. False when the document is not of its format or cannot be read whole.
bool ReadRssDocument(const std::filesystem::path& documentPath, FeedReading& reading);
bool ReadRdfDocument(const std::filesystem::path& documentPath, FeedReading& reading);
bool ReadAtomDocument(const std::filesystem::path& documentPath, FeedReading& reading);

bool IsRssRootTag(std::string_view tagText);
bool IsRdfRootTag(std::string_view tagText);
bool IsRdfChannelTag(std::string_view tagText);
bool IsRdfItemTag(std::string_view tagText);
bool IsAtomRootTag(std::string_view tagText);

} // namespace fv
