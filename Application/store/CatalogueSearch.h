#pragma once

#include "Catalogue.h"
#include "CatalogueItems.h"
#include "SearchIndex.h"
#include "StorageLocation.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace fv {

// Every channel of the catalogue as the search sees it (its folder and item file), in the catalogue's
// order: what SearchItems is asked over, by the window and the command line alike.
inline std::vector<SearchedChannel> SearchedChannelsOf(const ChannelCatalogue& catalogue) {
    const std::u16string contentLocation = GetContentLocation();
    CatalogueLock lock(catalogue.structureLock);
    std::vector<SearchedChannel> channels;
    channels.reserve(catalogue.channels.size());
    for (const ChannelRecord& channel : catalogue.channels)
        channels.push_back({channel.folderName, ChannelItemsPath(contentLocation, channel.folderName)});
    return channels;
}

// The index of the channel kept in the folder ("channel3"); none when no channel of the catalogue is.
inline std::optional<std::int32_t> ChannelIndexOfFolder(const ChannelCatalogue& catalogue,
                                                        std::u16string_view folderName) {
    CatalogueLock lock(catalogue.structureLock);
    for (std::int32_t index = 0; index < ChannelCount(catalogue); ++index)
        if (catalogue.channels[static_cast<std::size_t>(index)].folderName == folderName)
            return index;
    return std::nullopt;
}

} // namespace fv
