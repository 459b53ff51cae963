#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace fv {
struct ChannelCatalogue;
}

namespace fv::ui {

// The channels that a refresh started from the window could not refresh, told to the user once the run
// has finished. Automatic runs stay quiet: nobody asked for them, and the next one tries again.
class RefreshFailureReport {
  public:
    explicit RefreshFailureReport(const ChannelCatalogue& catalogue) : catalogue_(catalogue) {}

    // A new run starts: what an earlier run reported is forgotten.
    void begin(bool automatic);
    // A channel failed; its title is taken now, while the index still names it.
    void add(std::int32_t index, const std::u16string& reason);
    // The text to show for the finished run, empty when there is nothing to tell; forgets the failures.
    QString takeMessage();

  private:
    struct Failure {
        QString title;
        QString reason;
    };

    const ChannelCatalogue& catalogue_;
    std::vector<Failure> failures_;
    bool automatic_ = false;
};

} // namespace fv::ui
