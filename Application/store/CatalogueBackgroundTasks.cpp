/*
 * Runs each task on a detached thread and counts the unfinished ones, so that a waiter can block
 * until none is left.
 */
#include "CatalogueBackgroundTasks.h"

#include <thread>
#include <utility>

namespace fv {

void CatalogueBackgroundTasks::start(std::function<void()> task) {
    {
        // Counted before the thread exists, so a waitForAll right after start already waits for
        // this task.
        std::lock_guard<std::mutex> guard(mutex_);
        ++running_;
    }
    std::thread([this, task = std::move(task)] {
        task();
        std::lock_guard<std::mutex> guard(mutex_);
        --running_;
        // Notified with the mutex held, so a waiter cannot return and destroy finished_ during
        // this call.
        finished_.notify_all();
    }).detach();
}

void CatalogueBackgroundTasks::waitForAll() {
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [this] { return running_ == 0; });
}

} // namespace fv
