#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fv {

struct ChannelCatalogue;

// The feed an address the user typed stands for: the address is downloaded, and a page that no feed
// reader accepts but that names a feed in its head gives that feed's address. A feed, a page that names
// none and an address that cannot be fetched give the address itself. Blocks while it downloads.
std::u16string FeedAddressFor(ChannelCatalogue& catalogue, std::u16string_view address);

// Adds a channel for the address to the group (0 for none) and refreshes it at once, as a channel just
// created: 0 when its feed was read, otherwise the refresh's failure code. The channel stays either way;
// index receives its index in the current order. Blocks while it refreshes; the catalogue is locked only
// for its changes, so the window's thread may go on meanwhile.
int AddRefreshedChannel(ChannelCatalogue& catalogue, std::u16string_view address, std::int32_t groupId,
                        std::int32_t& index);

} // namespace fv
