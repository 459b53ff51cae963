#pragma once

#include "feed/OpmlReader.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace fv {

struct ChannelCatalogue;

enum class OpmlImportOutcome { Added, AlreadySubscribed, WithoutAddress, AddressTooLong };

// What an import did with a subscription list.
struct OpmlImportReport {
    int added = 0;
    int alreadySubscribed = 0; // a channel of the catalogue, or an earlier entry of the list, has the address
    int withoutAddress = 0;    // outlines of the file without a feed address, and empty addresses
    int addressTooLong = 0;    // addresses longer than a channel's address field, never cut

    int skipped() const { return alreadySubscribed + withoutAddress + addressTooLong; }
    void count(OpmlImportOutcome outcome);
};

// Adds one entry of a subscription list, its address as the OPML reader gives it (references decoded
// once already): an empty address, one longer than a channel's address field, or one that a channel of
// the catalogue has already (exactly), is skipped; otherwise the channel is added unrefreshed by group
// name (empty for none), title and address.
// The caller suspends the name order around the import and finds the channels folder (ChannelsFolderPath())
// once for the whole list.
OpmlImportOutcome ImportOpmlEntry(ChannelCatalogue& catalogue, const std::filesystem::path& channelsFolder,
                                  std::u16string_view groupName, std::u16string_view title,
                                  std::u16string_view address);

// Adds every entry of the list, grouped as in the list, and keeps the order in force: the channels are
// appended in the custom order and, while the name order is applied, shown at their name positions. The
// outlines the reader skipped count in the report too.
OpmlImportReport ImportOpmlEntries(ChannelCatalogue& catalogue, const OpmlEntryList& entries,
                                   const OpmlSkippedOutlines& skippedByReader = {});

// "3 channels added", and on a line of its own what was skipped, as DescribeSkippedEntries says.
std::string DescribeImport(const OpmlImportReport& report);

// "3 entries skipped: 1 already subscribed, 1 without a feed address, 1 address too long"; empty when
// none was skipped.
std::string DescribeSkippedEntries(const OpmlImportReport& report);

} // namespace fv
