#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

namespace fv {

// The short-lived threads the catalogue starts (merges of a channel's new items in the background). They
// run detached, and the catalogue waits for all of them before it is released, since they may still be
// writing a channel's item files.
class CatalogueBackgroundTasks {
  public:
    CatalogueBackgroundTasks() = default;
    ~CatalogueBackgroundTasks() { waitForAll(); }
    CatalogueBackgroundTasks(const CatalogueBackgroundTasks&) = delete;
    CatalogueBackgroundTasks& operator=(const CatalogueBackgroundTasks&) = delete;

    void start(std::function<void()> task);
    void waitForAll();

  private:
    std::mutex mutex_;
    std::condition_variable finished_;
    int running_ = 0;
};

} // namespace fv
