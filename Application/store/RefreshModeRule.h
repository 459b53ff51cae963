#pragma once

#include <cstddef>
#include <cstdint>

namespace fv {

struct ChannelCatalogue;

// An automatic refresh runs without anyone watching: in "Clear all feeds" it would empty every channel of
// the default mode. False for that default mode (3), which the Options dialog and the command line refuse
// to combine with automatic refresh.
bool AutoUpdatePossible(std::uint8_t defaultRefreshMode);

// While automatic refresh is on (the catalogue's settings), no channel keeps "Clear all feeds" as its own
// mode: it takes the default mode instead. Gives how many channels changed, in memory only; the caller
// saves the channels. Takes the catalogue's structure lock.
std::size_t YieldClearAllToDefault(ChannelCatalogue& catalogue);

} // namespace fv
