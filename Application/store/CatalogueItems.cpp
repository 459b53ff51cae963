/*
 * Reads the current channel's items into the catalogue, marks them read in memory and on disk, and
 * starts merges of newly fetched items. The channel's allRead flag is derived from the loaded list
 * and is worked out again after each load or change of a mark. Merging uses only a path and a
 * mode, so it runs without the catalogue's lock.
 */
#include "CatalogueItems.h"

#include "AppSettings.h"
#include "Catalogue.h"
#include "DeviceRoot.h"
#include "ItemFileFormat.h"
#include "ItemFiles.h"
#include "ItemMerge.h"
#include "StorageLocation.h"

#include <algorithm>
#include <string>

namespace fv {
namespace {

bool AllItemsRead(const FeedItemList& items) {
    // True for an empty list too, so a channel without items counts as all read.
    return std::all_of(items.begin(), items.end(), [](const FeedItem& item) { return item.readFlag != 0; });
}

bool HasCurrentChannel(const ChannelCatalogue& catalogue) {
    return catalogue.currentChannel >= 0 && catalogue.currentChannel < ChannelCount(catalogue);
}

} // namespace

std::filesystem::path ChannelItemsPath(std::u16string_view contentLocation, std::u16string_view folderName) {
    std::u16string folder(contentLocation);
    folder += kChannelsFolder;
    folder += u'\\';
    folder += folderName;
    return ToHostPath(folder) / itemfile::kItemsInfoName;
}

std::filesystem::path CurrentItemsPath(const ChannelCatalogue& catalogue) {
    return ChannelItemsPath(GetContentLocation(), catalogue.channels[catalogue.currentChannel].folderName);
}

bool LoadCurrentItems(ChannelCatalogue& catalogue) {
    CatalogueLock lock(catalogue.structureLock);
    catalogue.items.clear();
    if (!HasCurrentChannel(catalogue))
        return false;
    if (!LoadItemList(catalogue.items, CurrentItemsPath(catalogue)))
        return false;
    catalogue.channels[catalogue.currentChannel].allRead = AllItemsRead(catalogue.items);
    return true;
}

void SetItemRead(ChannelCatalogue& catalogue, std::int32_t index, bool toggle) {
    CatalogueLock lock(catalogue.structureLock);
    if (!HasCurrentChannel(catalogue) || index < 0 ||
        index >= static_cast<std::int32_t>(catalogue.items.size()))
        return;
    FeedItem& item = catalogue.items[index];
    if (item.readFlag != 0 && !toggle)
        return;
    // With toggle the mark flips; without it the item is unread at this point, as a read one has
    // already returned, and becomes 1.
    item.readFlag = toggle && item.readFlag != 0 ? 0 : 1;
    // The record in the file is addressed by its recordOffset, not by its index in the list.
    SetItemReadFlag(CurrentItemsPath(catalogue), item.recordOffset, item.readFlag);
    catalogue.channels[catalogue.currentChannel].allRead = AllItemsRead(catalogue.items);
}

std::error_code MergeChannelItems(ChannelCatalogue& catalogue, std::int32_t index, bool inBackground) {
    std::filesystem::path path;
    RefreshMode mode = RefreshMode::Default;
    {
        // The lock covers just the copying of path and mode; the channel list may change while the
        // merge runs.
        CatalogueLock lock(catalogue.structureLock);
        if (index < 0 || index >= ChannelCount(catalogue))
            return {};
        const ChannelRecord& channel = catalogue.channels[index];
        mode = channel.refreshMode != RefreshMode::Default
                   ? channel.refreshMode
                   : static_cast<RefreshMode>(catalogue.settings.defaultRefreshMode);
        path = ChannelItemsPath(GetContentLocation(), channel.folderName);
    }
    if (!inBackground)
        return MergeNewItems(path, mode, false);
    // Path and mode are captured by value because the task outlives this call. Its error reaches
    // no caller: the result below is empty whatever the merge gives.
    catalogue.backgroundMerges.start([path, mode] { MergeNewItems(path, mode, false); });
    return {};
}

} // namespace fv
