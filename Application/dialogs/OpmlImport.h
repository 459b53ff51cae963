#pragma once

#include "feed/OpmlReader.h"

#include <string>
#include <string_view>

namespace fv {

struct ChannelCatalogue;

// Adds one entry of a subscription list: its address's character references are decoded; an empty
// address, or one that a channel of the catalogue has already (exactly), is skipped; otherwise the
// channel is added unrefreshed by group name (empty for none), title and address. True when added.
// The caller suspends the name order around the import.
bool ImportOpmlEntry(ChannelCatalogue& catalogue, std::u16string_view groupName, std::u16string_view title,
                     std::u16string address);

// Adds every entry of the list, grouped as in the list, and keeps the order in force: the channels are
// appended in the custom order and, while the name order is applied, shown at their name positions.
// The result is the number of channels added.
int ImportOpmlEntries(ChannelCatalogue& catalogue, const OpmlEntryList& entries);

} // namespace fv
