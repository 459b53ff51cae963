// libFuzzer target: item files as found on disk. The input is loaded as items_info.dt with every
// description read back, then merged with a copy of itself as new_items.dt by the refresh mode its first
// byte picks, and the merged list is loaded again.
#include "FuzzFolder.h"
#include "store/ItemFileFormat.h"
#include "store/ItemFiles.h"
#include "store/ItemMerge.h"

#include <cstdio>

namespace {

void LoadWithDescriptions(const std::filesystem::path& path) {
    fv::FeedItemList items;
    fv::LoadItemList(items, path);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return;
    for (const fv::FeedItem& item : items)
        fv::ReadItemDescription(file, item.descriptionOffset);
    std::fclose(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::filesystem::path itemsInfo = FuzzFolder::write(fv::itemfile::kItemsInfoName, data, size);
    LoadWithDescriptions(itemsInfo);

    FuzzFolder::write(fv::itemfile::kNewItemsName, data, size);
    FuzzFolder::remove(fv::itemfile::kCompactedItemsName);
    auto mode = static_cast<fv::RefreshMode>(size == 0 ? 1 : 1 + data[0] % 3);
    fv::MergeNewItems(itemsInfo, mode, false);
    LoadWithDescriptions(itemsInfo);
    return 0;
}
