#pragma once

#include "RefreshReceiver.h"

namespace fv {

struct ChannelCatalogue;

// Stands in for the main window where there is none (the command line, the wizard's test of a new
// channel): the run merges every channel's new items itself (the shown channel's too, since nothing here
// reloads a list), so the commands it posts need nothing. A person is there to be told about the
// connection.
class MergingRefreshReceiver : public RefreshReceiver {
  public:
    explicit MergingRefreshReceiver(ChannelCatalogue& catalogue) : catalogue_(catalogue) {}

    bool isVisible() const override { return true; }
    void postCommand(std::uint16_t command, std::int32_t parameter) override;

  protected:
    ChannelCatalogue& catalogue_;
};

} // namespace fv
