/*
 * Tells one process-wide handler when a wait starts and ends, through a scoped object. A mutex
 * guards the handler, which is copied out and called unlocked, so it may itself install another.
 */
#include "WaitCursor.h"

#include <mutex>
#include <utility>

namespace fv {

namespace {

// Item merges may run on worker threads while the user interface installs its handler.
std::mutex cursorHandlerMutex;
std::function<void(bool)> handler;

void CallHandler(bool waiting) {
    std::function<void(bool)> current;
    {
        std::lock_guard<std::mutex> guard(cursorHandlerMutex);
        current = handler;
    }
    if (current)
        current(waiting);
}

bool HasHandler() {
    std::lock_guard<std::mutex> guard(cursorHandlerMutex);
    return static_cast<bool>(handler);
}

} // namespace

// An object made without a handler stays silent at its end too, so a handler installed meanwhile
// gets no unmatched false.
ScopedWaitCursor::ScopedWaitCursor(bool show) : shown_(show && HasHandler()) {
    if (shown_)
        CallHandler(true);
}

ScopedWaitCursor::~ScopedWaitCursor() {
    if (shown_)
        CallHandler(false);
}

void ScopedWaitCursor::installHandler(std::function<void(bool)> newHandler) {
    std::lock_guard<std::mutex> guard(cursorHandlerMutex);
    handler = std::move(newHandler);
}

} // namespace fv
