#pragma once

#include "ItemImageLoader.h"
#include "store/RefreshMode.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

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
    std::error_code writeError;    // why new_items.dt could not be written, after WriteFailed

    bool cancelled() const { return loader != nullptr && loader->cancelled(); }
};

inline constexpr std::size_t kMaxTitleLength = 99;

// How one reader fared with a document.
enum class ReadOutcome : std::uint8_t {
    Accepted,     // the document is of the reader's format and was read to its end
    NotItsFormat, // the document ended before the reader found its root element
    Incomplete,   // the root was found, but the document broke off or lacks what the format needs
    Unreadable,   // the document could not be opened
    WriteFailed,  // the document is of the reader's format, but new_items.dt could not be written whole
                  // (a full disk): the file is gone and nothing of the reading may be taken
    Cancelled,    // the refresh was stopped while the reader read
};

} // namespace fv
