#pragma once

#include "RefreshReceiver.h"
#include "RefreshRun.h"
#include "store/CatalogueChannels.h"

#include <cstdint>
#include <future>
#include <string_view>

namespace fv {

struct ChannelCatalogue;

// How a refresh run ended.
enum class RefreshResult : std::uint8_t {
    Success = 0,
    NotAFeed = 1,           // a downloaded document was no feed that any reader accepted
    ConnectionFailed = 2,   // no connection (nothing was downloaded), or a server could not be reached
    SomeChannelsFailed = 3, // none of the above, but a channel's download failed otherwise (each one was
                            // told to the receiver); never for the first refresh of a new channel
};

// Why a channel failed whose document came but no reader accepted; a server's error status follows it in
// brackets when it answered with one.
inline constexpr std::u16string_view kNotAFeedReason = u"not a feed";

// Which refresh: the one the catalogue's refresh request names, or the first refresh of the channel that
// AddChannel has just created, whose caller reports a failure itself. For that channel a download that
// fails in any way is a failure of the connection: the address cannot be used.
enum class RefreshPurpose : std::uint8_t { Request, NewChannel };

// Brings the channels of the catalogue's refresh request up to date: each one that is due (every one
// with the request's force flag) is downloaded into its folder as channel.xml, read into new_items.dt by
// the first reader that accepts it, merged into its items_info.dt (the shown channel's by the receiver),
// and gets its site's favicon.ico, its last refresh time and its ttl. A channel whose reading or merge
// could not be written keeps its list and its last refresh and counts as failed. The receiver hears of
// read states and channels that failed as they come and of the end of the run; the observer shows the run unless it runs hidden (the request's background flag, or a
// receiver nobody sees). While a run is in progress, another refresh only shows that run again. The
// channel records are saved at the end.
RefreshResult refreshChannels(ChannelCatalogue& catalogue, RefreshReceiver& receiver,
                              RefreshRunObserver* observer, RefreshPurpose purpose = RefreshPurpose::Request);

// Runs refreshChannels on a thread of its own. The future gives its result; the catalogue, the receiver
// and the observer must stay until it is ready (the future's destruction waits for it).
std::future<RefreshResult> startRefreshThread(ChannelCatalogue& catalogue, RefreshReceiver& receiver,
                                              RefreshRunObserver* observer);

// The refresh AddChannel runs on the calling thread for the channel it has just created.
ChannelRefresh newChannelRefresh(RefreshReceiver& receiver, RefreshRunObserver* observer);

} // namespace fv
