#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace fv {

struct ChannelCatalogue;

// The host path of a channel's items_info.dt: "\Channels\", the folder name and "\items_info.dt" under
// the content location.
std::filesystem::path ChannelItemsPath(std::u16string_view contentLocation, std::u16string_view folderName);
// items_info.dt of the current channel, which must exist.
std::filesystem::path CurrentItemsPath(const ChannelCatalogue& catalogue);

// Replaces the item list with the items of the current channel and sets the channel's all-read flag
// from them. False, with the list empty, when there is no current channel or its items cannot be read.
bool LoadCurrentItems(ChannelCatalogue& catalogue);

// Marks the item at index of the list read (or flips its mark with toggle), in the list and in the
// channel's items_info.dt, and sets the channel's all-read flag from the list. Nothing for an invalid
// index, or for a read item without toggle.
void SetItemRead(ChannelCatalogue& catalogue, std::int32_t index, bool toggle);

// Folds the channel's new_items.dt into its items_info.dt by the channel's refresh mode (the settings'
// default for mode 0): at once, or on a thread of its own with inBackground. The catalogue waits for
// its background merges before it is released. Gives the error of a merge made at once that could not
// be written (the channel's list then stays as it was, MergeNewItems).
std::error_code MergeChannelItems(ChannelCatalogue& catalogue, std::int32_t index, bool inBackground);

} // namespace fv
