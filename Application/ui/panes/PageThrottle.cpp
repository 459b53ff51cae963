/*
 * Lets the first request through and holds later ones until requests have paused for a full
 * period, as each restarts the timer, then calls rebuild_ once.
 */
#include "PageThrottle.h"

namespace fv::ui {

PageThrottle::PageThrottle(int periodMsecs, std::function<void()> rebuild, QObject* parent)
    : QObject(parent), rebuild_(std::move(rebuild)) {
    timer_.setSingleShot(true);
    timer_.setInterval(periodMsecs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Cleared before rebuild_ runs, so an admit() made inside it is granted.
        busy_ = false;
        if (pending_) {
            pending_ = false;
            rebuild_();
        }
    });
}

bool PageThrottle::admit() {
    if (busy_) {
        pending_ = true;
        timer_.start();
        return false;
    }
    busy_ = true;
    timer_.start();
    return true;
}

void PageThrottle::cancel() {
    pending_ = false;
}

} // namespace fv::ui
