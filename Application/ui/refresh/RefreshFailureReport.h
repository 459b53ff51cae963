#pragma once

#include <QString>
#include <string>
#include <vector>

namespace fv::ui {

// The channels that a refresh started from the window could not refresh, told to the user once the run
// has finished. Automatic runs stay quiet: nobody asked for them, and the next one tries again.
class RefreshFailureReport {
  public:
    // A new run starts: what an earlier run reported is forgotten.
    void begin(bool automatic);
    // A channel, named by its title (or address), failed for the reason.
    void add(const std::u16string& title, const std::u16string& reason);
    // The text to show for the finished run, empty when there is nothing to tell; forgets the failures.
    QString takeMessage();

  private:
    struct Failure {
        QString title;
        QString reason;
    };

    std::vector<Failure> failures_;
    bool automatic_ = false;
};

} // namespace fv::ui
