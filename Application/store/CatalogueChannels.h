#pragma once

#include "CatalogueIndexes.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace fv {

struct ChannelCatalogue;

// DeleteChannel's group position meaning "the second argument is the channel index itself".
inline constexpr std::int32_t kChannelIndexGiven = -100;

// A channel's place in the tree: the position of its group (kNoGroup for the channels of no group) and its
// place among the channels of that group, counted from 0 in list order.
struct TreePosition {
    std::int32_t group = kNoGroup;
    std::int32_t child = kNoChannel;
};

// Refreshes the channel of the catalogue's refresh request at once; 0 on success, otherwise the
// refresh's failure code. The network layer provides it.
using ChannelRefresh = std::function<int(ChannelCatalogue&)>;

// Appends a channel for the address to the group with groupId (0 for none), titled with the address,
// in a folder of its own (a name nothing on disk has), and makes it the refresh request's channel. With a
// refresh, it runs at once; when it fails, the new folder is removed again and its code is the result
// (the channel stays; the caller decides). Without one (an empty function) the channel is added
// unrefreshed and the result is 0. In the name order, the channel is appended in the custom order and
// shown at its name position.
int AddChannel(ChannelCatalogue& catalogue, std::u16string_view address, std::int32_t groupId,
               const ChannelRefresh& refresh);

// Appends a channel read from a subscription list: in the group of that name (created at the end when
// missing; none for an empty name), all read, never refreshed, with the title and address cut to their
// fields, in a folder of its own (a name nothing on disk has) under channelsFolder (ChannelsFolderPath(),
// found once for a whole list).
void AddImportedChannel(ChannelCatalogue& catalogue, const std::filesystem::path& channelsFolder,
                        std::u16string_view groupName, std::u16string_view title, std::u16string_view address);
// The same for one channel alone, which finds the channels folder itself.
void AddImportedChannel(ChannelCatalogue& catalogue, std::u16string_view groupName, std::u16string_view title,
                        std::u16string_view address);

// Gives the channel at the tree position a title of the user's: a refresh no longer replaces it.
void RenameChannel(ChannelCatalogue& catalogue, std::int32_t groupPosition, std::int32_t childPosition,
                   std::u16string_view title);

// Deletes the channel at the tree position (or, with kChannelIndexGiven, at index childPosition) and
// its folder. Nothing for a position that names no channel.
void DeleteChannel(ChannelCatalogue& catalogue, std::int32_t groupPosition, std::int32_t childPosition);

// Walks the channels carrying groupId in list order: restart begins at the first. title and allRead may
// be null. False after the last.
bool NextChannelOfGroup(ChannelCatalogue& catalogue, std::u16string* title, std::int32_t groupId,
                        bool* allRead, bool restart);

// The index of the first channel whose address is exactly the given one as a channel stores it (cut to
// its field), or kNoChannel.
std::int32_t ChannelIndexOfAddress(const ChannelCatalogue& catalogue, std::u16string_view address);

// The index of the channel at the tree position, or kNoChannel.
std::int32_t ChannelIndexAt(const ChannelCatalogue& catalogue, std::int32_t groupPosition,
                            std::int32_t childPosition);

// The tree position of the channel at index; (kNoGroup, kNoChannel) for an index that names no channel.
TreePosition TreePositionOf(const ChannelCatalogue& catalogue, std::int32_t index);

// Moves the channel at from to stand before the channel now at to (to the end when to is the channel
// count) and into the group at groupPosition (no group for a position out of range). The channels are
// saved when the custom order is in force, or when only the group changed. The result is the channel's
// new index, or -1 when nothing changed or from or to is out of range.
std::int32_t MoveChannel(ChannelCatalogue& catalogue, std::int32_t from, std::int32_t to,
                         std::int32_t groupPosition);

} // namespace fv
