#pragma once

#include "CliSession.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fv::cli {

// feedVoltaCli refresh [--channel INDEX | --group POS] [--force] [--background]: refreshes every channel
// that is due, or with --force every one (or the one channel, or the channels of the group) on the device
// root, merging the new items as they come, with a progress bar on stderr unless in the background.
// Ctrl-C stops the run. Each channel that failed is named on stderr with the reason. The exit code is the
// run's result: 0, 1 when a document was no feed, 2 without a connection or when a server could not be
// reached, 3 when only other failures came (a refused or looping redirect, a server that does not answer,
// a limit, a full disk).
bool IsRefreshCommand(std::string_view command);
int RunRefreshCommand(std::string_view command, std::vector<std::string> args);

// add URL without --no-refresh: appends the channel to the catalogue's group with groupId (added to the
// catalogue just now when groupAdded) and refreshes it at once. When the refresh fails, the channel and
// such a group go again, leaving the catalogue as it was: exit code 1 for a document no reader accepts, 2 for
// an address that cannot be fetched or no connection. A picture or the icon over a limit keeps the channel
// and is named on stderr: exit code 3.
int AddRefreshedChannel(ChannelCatalogue& catalogue, std::u16string_view url, std::int32_t groupId,
                        bool groupAdded, const CollectedMessages& messages);

} // namespace fv::cli
