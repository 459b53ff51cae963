#pragma once

#include "HttpFetcher.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace fv {

// What the servers said about a channel's document, kept beside it in the channel folder as
// "channel.http": the validators of the stored channel.xml with the address it came from, and the time
// before which the server asked not to be asked again.
struct ChannelHttpState {
    std::string url; // UTF-8; the validators hold only for the document of this address
    DocumentValidators validators;
    std::int64_t retryNotBefore = 0; // seconds since the epoch; 0: no wait asked for

    bool empty() const { return validators.empty() && retryNotBefore == 0; }
};

inline constexpr const char* kChannelHttpStateName = "channel.http";

// The longest wait a server's Retry-After is granted: a longer one is cut to it.
inline constexpr std::int64_t kMaxRetryWaitSeconds = 7 * 24 * 60 * 60;

// Seconds since the epoch, now.
std::int64_t SecondsNow();

// The server asked not to be asked again before a time that has not come (a time further ahead than
// the longest wait means that the clock was turned back: it no longer holds).
bool WaitsForServer(const ChannelHttpState& state, std::int64_t now);

// The state kept in channelFolder; an empty one when there is none or it cannot be read.
ChannelHttpState LoadChannelHttpState(const std::filesystem::path& channelFolder);

// Replaces the kept state (write and rename); an empty state removes the file. False when that fails.
bool SaveChannelHttpState(const std::filesystem::path& channelFolder, const ChannelHttpState& state);

// The validators to send for the channel's document at url: the kept ones, when they were given for
// that address and the document they stand for is still stored; none otherwise.
DocumentValidators ValidatorsToSend(const ChannelHttpState& state, const std::string& url,
                                    const std::filesystem::path& documentPath);

} // namespace fv
