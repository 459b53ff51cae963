#include "OpmlImport.h"

#include "store/Catalogue.h"
#include "store/CatalogueChannels.h"
#include "store/CatalogueOrder.h"
#include "text/Entities.h"

#include <algorithm>

namespace fv {

bool ImportOpmlEntry(ChannelCatalogue& catalogue, std::u16string_view groupName, std::u16string_view title,
                     std::u16string address) {
    DecodeEntities(address, FeedEncoding::Utf8);
    if (address.empty())
        return false;
    // Compared as it would be stored, so that importing the same list twice adds nothing twice.
    address = CapText(address, kUrlCapacity);
    CatalogueLock lock(catalogue.structureLock);
    const bool known =
        std::any_of(catalogue.channels.begin(), catalogue.channels.end(),
                    [&address](const ChannelRecord& channel) { return channel.url == address; });
    if (known)
        return false;
    AddImportedChannel(catalogue, groupName, title, address);
    return true;
}

int ImportOpmlEntries(ChannelCatalogue& catalogue, const OpmlEntryList& entries) {
    CatalogueLock lock(catalogue.structureLock);
    const bool nameOrder = IsNameOrderApplied(catalogue);
    if (nameOrder)
        RestoreCustomOrder(catalogue);
    int added = 0;
    for (const OpmlEntry& entry : entries) {
        if (ImportOpmlEntry(catalogue, entry.groupName, entry.title, entry.address))
            ++added;
    }
    if (nameOrder)
        ApplyNameOrder(catalogue);
    return added;
}

} // namespace fv
