#pragma once

#include <functional>

namespace fv {

// Shows the wait cursor for the life of the object when a user interface has installed a handler;
// headless programs have none and nothing happens. It may be used on any thread: the window's handler
// changes the cursor on the window's thread, without making the caller wait.
class ScopedWaitCursor {
public:
    explicit ScopedWaitCursor(bool show);
    ~ScopedWaitCursor();
    ScopedWaitCursor(const ScopedWaitCursor&) = delete;
    ScopedWaitCursor& operator=(const ScopedWaitCursor&) = delete;

    // handler(true) when a wait starts, handler(false) when it ends.
    static void installHandler(std::function<void(bool)> handler);

private:
    bool shown_;
};

} // namespace fv
