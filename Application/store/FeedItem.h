#pragma once

#include "time/SystemTime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fv {

// One record of an item file as held in memory. The description stays on disk; only its offset is kept.
struct FeedItem {
    std::uint32_t recordOffset = 0; // file offset of the byte after the record's start byte
    std::optional<std::u16string> title;
    std::optional<std::u16string> link;
    std::optional<std::u16string> date; // as stored by the reader
    SystemTime parsedDate{};            // display cache of the date, zero after loading
    std::int32_t descriptionOffset = 0; // offset of the description's character count; 0 = none
    std::uint8_t readFlag = 0;
    std::uint8_t keepFlag = 0;
};

using FeedItemList = std::vector<FeedItem>;

// Items match when none of title, link and date differs; a value missing on either side does not decide.
bool ItemsMatch(const FeedItem& a, const FeedItem& b);

} // namespace fv
