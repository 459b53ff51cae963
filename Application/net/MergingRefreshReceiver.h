#pragma once

#include "RefreshReceiver.h"

namespace fv {

struct ChannelCatalogue;

// Stands in for the main window where there is none (the command line, the wizard's test of a new
// channel): merges the new items a run announces as they come, those of the shown channel at once and
// the others on threads of their own. A person is there to be told about the connection.
class MergingRefreshReceiver : public RefreshReceiver {
  public:
    explicit MergingRefreshReceiver(ChannelCatalogue& catalogue) : catalogue_(catalogue) {}

    bool isVisible() const override { return true; }
    void postCommand(std::uint16_t command, std::int32_t parameter) override;

  protected:
    ChannelCatalogue& catalogue_;
};

} // namespace fv
