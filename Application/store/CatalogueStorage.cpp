#include "CatalogueStorage.h"

#include "AppSettings.h"
#include "Catalogue.h"
#include "CatalogueItems.h"
#include "CatalogueOrder.h"
#include "FileHandle.h"
#include "StorageLocation.h"

namespace fv {
std::unique_ptr<ChannelCatalogue> CreateCatalogue(AppSettings& settings) {
    auto catalogue = std::make_unique<ChannelCatalogue>(settings);
    LoadGroups(*catalogue);
    LoadChannels(*catalogue);
    const std::u16string contentLocation = GetContentLocation();
    for (ChannelRecord& channel : catalogue->channels) {
        if (OpenFile(ChannelItemsPath(contentLocation, channel.folderName), "rb"))
            continue;
        channel.lastRefresh.year = 0;
        channel.lastRefresh.month = 0;
        channel.lastRefresh.day = 0;
        channel.lastRefresh.hour = 0;
        channel.lastRefresh.minute = 0;
        channel.allRead = true;
    }
    if (settings.customSort == 0)
        ApplyNameOrder(*catalogue);
    return catalogue;
}

bool SaveChannels(const ChannelCatalogue& catalogue) {
    CatalogueLock lock(catalogue.structureLock);
    if (!catalogue.channelPermutation)
        return SaveChannelRecords(catalogue.channels);
    return SaveChannelRecords(InCustomOrder(catalogue.channels, *catalogue.channelPermutation));
}

bool SaveGroups(const ChannelCatalogue& catalogue) {
    CatalogueLock lock(catalogue.structureLock);
    if (!catalogue.groupPermutation)
        return SaveGroupRecords(catalogue.groups);
    return SaveGroupRecords(InCustomOrder(catalogue.groups, *catalogue.groupPermutation));
}

bool LoadChannels(ChannelCatalogue& catalogue) {
    CatalogueLock lock(catalogue.structureLock);
    catalogue.channelPermutation.reset();
    return LoadChannelRecords(catalogue.channels);
}

bool LoadGroups(ChannelCatalogue& catalogue) {
    CatalogueLock lock(catalogue.structureLock);
    catalogue.groupPermutation.reset();
    return LoadGroupRecords(catalogue.groups);
}

} // namespace fv
