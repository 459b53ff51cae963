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
    // Channels whose groups could not be read are not read either: the catalogue is unusable already.
    if (!LoadGroups(*catalogue) && !catalogue->groupLoadFailure.empty())
        return catalogue;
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

std::string CatalogueLoadFailure(const ChannelCatalogue& catalogue) {
    CatalogueLock lock(catalogue.structureLock);
    if (!catalogue.groupLoadFailure.empty())
        return "groups: " + catalogue.groupLoadFailure;
    if (!catalogue.channelLoadFailure.empty())
        return "channels: " + catalogue.channelLoadFailure;
    return {};
}

bool SaveChannels(const ChannelCatalogue& catalogue) {
    CatalogueLock lock(catalogue.structureLock);
    if (!CatalogueLoadFailure(catalogue).empty())
        return false;
    if (!catalogue.channelPermutation)
        return SaveChannelRecords(catalogue.channels);
    return SaveChannelRecords(InCustomOrder(catalogue.channels, *catalogue.channelPermutation));
}

bool SaveGroups(const ChannelCatalogue& catalogue) {
    CatalogueLock lock(catalogue.structureLock);
    if (!CatalogueLoadFailure(catalogue).empty())
        return false;
    if (!catalogue.groupPermutation)
        return SaveGroupRecords(catalogue.groups);
    return SaveGroupRecords(InCustomOrder(catalogue.groups, *catalogue.groupPermutation));
}

bool LoadChannels(ChannelCatalogue& catalogue) {
    CatalogueLock lock(catalogue.structureLock);
    catalogue.channelPermutation.reset();
    catalogue.nextFolderNumber = 1;
    return LoadChannelRecords(catalogue.channels, &catalogue.channelLoadFailure);
}

bool LoadGroups(ChannelCatalogue& catalogue) {
    CatalogueLock lock(catalogue.structureLock);
    catalogue.groupPermutation.reset();
    return LoadGroupRecords(catalogue.groups, &catalogue.groupLoadFailure);
}

} // namespace fv
