#include "MergingRefreshReceiver.h"

namespace fv {

void MergingRefreshReceiver::postCommand(std::uint16_t, std::int32_t) {
    // No tree to redraw and no list to reload: the run has merged the new items already.
}

} // namespace fv
