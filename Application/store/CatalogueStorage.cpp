#include "CatalogueStorage.h"

#include "AppSettings.h"
#include "Catalogue.h"
#include "CatalogueItems.h"
#include "CatalogueOrder.h"
#include "StorageLocation.h"

#include <cstdio>

namespace fv {
namespace {

// The list in the custom order: the databases never hold the name order.
template <typename Record>
std::vector<Record> InCustomOrder(const std::vector<Record>& list, const Permutation& permutation) {
    if (!permutation)
        return list;
    std::vector<Record> custom(list.size());
    for (std::size_t k = 0; k < list.size(); ++k)
        custom[(*permutation)[k]] = list[k];
    return custom;
}

bool CanOpen(const std::filesystem::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::fclose(file);
    return true;
}

} // namespace

std::unique_ptr<ChannelCatalogue> CreateCatalogue(AppSettings& settings) {
    auto catalogue = std::make_unique<ChannelCatalogue>(settings);
    LoadGroups(*catalogue);
    LoadChannels(*catalogue);
    const std::u16string contentLocation = GetContentLocation();
    for (ChannelRecord& channel : catalogue->channels) {
        if (CanOpen(ChannelItemsPath(contentLocation, channel.folderName)))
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
    return SaveChannelRecords(InCustomOrder(catalogue.channels, catalogue.channelPermutation));
}

bool SaveGroups(const ChannelCatalogue& catalogue) {
    CatalogueLock lock(catalogue.structureLock);
    return SaveGroupRecords(InCustomOrder(catalogue.groups, catalogue.groupPermutation));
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
