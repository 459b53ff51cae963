#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace fv {

struct AppSettings;
struct ChannelCatalogue;

// Loads the groups, then the channels, of the catalogue databases. A channel whose items_info.dt cannot
// be opened has no items: it counts as never refreshed and all read. The name order is applied when the
// settings ask for it. A store that exists but cannot be read gives an empty catalogue that tells why
// (CatalogueLoadFailure) and refuses to be saved: the caller reports it and stops. So does a store
// without a channel list (missing, empty) while channel folders exist: it was lost, this is no first start.
std::unique_ptr<ChannelCatalogue> CreateCatalogue(AppSettings& settings);

// Why the catalogue's groups or channels could not be read ("channels: database is locked"), "" when
// they were read or did not exist yet.
std::string CatalogueLoadFailure(const ChannelCatalogue& catalogue);

// Replace the channel (group) database with the catalogue's list in the custom order, whatever order is
// shown. A failed save leaves the previous database whole and the catalogue in memory as it is; it shows
// what could not be written and why once, until a save succeeds again. Neither holds the catalogue while
// the store is written or the failure is shown: callable from any thread, with the catalogue held or not.
// False without touching the store while the catalogue could not be read.
bool SaveChannels(const ChannelCatalogue& catalogue);
bool SaveGroups(const ChannelCatalogue& catalogue);
// Saves the channel at index after a change of its record alone (its title): writes that one record where
// the store holds everything else already, the whole list as SaveChannels otherwise.
bool SaveChannel(const ChannelCatalogue& catalogue, std::int32_t index);

// Whether the last save of either list failed: the store is older than the catalogue in memory.
bool CatalogueUnsaved(const ChannelCatalogue& catalogue);
// Saves again the lists whose last save failed; true when none is left unsaved.
bool SaveUnsavedCatalogue(const ChannelCatalogue& catalogue);

// Replace the catalogue's list with the stored one (in the custom order). False, with the list empty,
// when the database does not exist yet or cannot be read; the latter is kept as the load failure.
bool LoadChannels(ChannelCatalogue& catalogue);
bool LoadGroups(ChannelCatalogue& catalogue);

} // namespace fv
