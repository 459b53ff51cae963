/*
 * Keeps automatic refresh and the clear-all mode apart, with a test for the program-wide default
 * and a pass over the channels' own modes.
 */
#include "RefreshModeRule.h"

#include "AppSettings.h"
#include "Catalogue.h"
#include "RefreshMode.h"

namespace fv {

bool AutoUpdatePossible(std::uint8_t defaultRefreshMode) {
    return defaultRefreshMode != static_cast<std::uint8_t>(RefreshMode::ClearAll);
}

std::size_t YieldClearAllToDefault(ChannelCatalogue& catalogue) {
    // Held from the check of autoUpdate to the last change, so both work on the same state.
    CatalogueLock lock(catalogue.structureLock);
    if (catalogue.settings.autoUpdate == 0)
        return 0;
    std::size_t changed = 0;
    for (ChannelRecord& channel : catalogue.channels) {
        if (channel.refreshMode == RefreshMode::ClearAll) {
            channel.refreshMode = RefreshMode::Default;
            ++changed;
        }
    }
    return changed;
}

} // namespace fv
