#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace fv {

struct ChannelCatalogue;

// The test of a new channel as the user follows it: the window's thread may stop it at any time, and
// learns why the channel's document could not be fetched.
struct ChannelTest {
    std::atomic<bool> cancel{false};
    // Why the channel failed, in words for the user, when it was more than a document that is no feed
    // (no connection, the server's error status); empty otherwise.
    std::u16string failure;
};

// The feed an address the user typed stands for: the address is downloaded, and a page that no feed
// reader accepts but that names a feed in its head gives that feed's address. A feed, a page that names
// none and an address that cannot be fetched give the address itself. Blocks while it downloads; cancel,
// when given, stops the download.
std::u16string FeedAddressFor(ChannelCatalogue& catalogue, std::u16string_view address,
                              const std::atomic<bool>* cancel = nullptr);

// Adds a channel for the address to the group (0 for none) and refreshes it at once, as a channel just
// created: 0 when its feed was read, otherwise the refresh's failure code. The channel stays either way;
// index receives its index in the current order. Blocks while it refreshes; the catalogue is locked only
// for its changes, so the window's thread may go on meanwhile.
// With a test, the refresh's reason of a failure goes into it; its cancel byte is the caller's to act on
// (the run in progress stops through cancelCurrentRun), and the channel stays then too.
int AddRefreshedChannel(ChannelCatalogue& catalogue, std::u16string_view address, std::int32_t groupId,
                        std::int32_t& index, ChannelTest* test = nullptr);

} // namespace fv
