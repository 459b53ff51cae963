#pragma once

#include <memory>

namespace fv {

struct AppSettings;
struct ChannelCatalogue;

// Loads the groups, then the channels, of the catalogue databases. A channel whose items_info.dt cannot
// be opened has no items: it counts as never refreshed and all read. The name order is applied when the
// settings ask for it.
std::unique_ptr<ChannelCatalogue> CreateCatalogue(AppSettings& settings);

// Replace the channel (group) database with the catalogue's list in the custom order, whatever order is
// shown. A failed save shows its error and leaves the previous database whole.
bool SaveChannels(const ChannelCatalogue& catalogue);
bool SaveGroups(const ChannelCatalogue& catalogue);

// Replace the catalogue's list with the stored one (in the custom order). False, with the list empty,
// when the database does not exist yet or cannot be read.
bool LoadChannels(ChannelCatalogue& catalogue);
bool LoadGroups(ChannelCatalogue& catalogue);

} // namespace fv
