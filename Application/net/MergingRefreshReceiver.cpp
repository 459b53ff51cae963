#include "MergingRefreshReceiver.h"

#include "store/Catalogue.h"
#include "store/CatalogueItems.h"

namespace fv {

void MergingRefreshReceiver::postCommand(std::uint16_t command, std::int32_t parameter) {
    if (command == kShownChannelNewItemsCommand)
        MergeChannelItems(catalogue_, catalogue_.currentChannel, false);
    else if (command == kChannelNewItemsCommand)
        MergeChannelItems(catalogue_, parameter, true);
}

} // namespace fv
