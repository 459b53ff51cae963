/*
 * Keeps the state of a refresh run and passes its changes to an observer. A run registers itself
 * on construction, so other threads can cancel or show it through the free functions, and
 * unregisters on destruction. One mutex guards that registration, another the status texts; counts
 * and flags are atomic.
 */
#include "RefreshRun.h"

#include <string>

namespace fv {
namespace {

// The process's current run. Runs register and unregister themselves; the mutex also keeps a run from
// going away while another thread shows or stops it.
std::mutex currentRunMutex;
RefreshRun* currentRun = nullptr;

} // namespace

RefreshRun::RefreshRun(HttpFetcher& fetcher, RefreshRunObserver* observer, bool hidden)
    : fetcher_(fetcher), observer_(observer) {
    std::lock_guard<std::mutex> lock(currentRunMutex);
    currentRun = this;
    // The observer's showRun is called with currentRunMutex held, so it must not call
    // cancelCurrentRun or showCurrentRun on this thread: the mutex is not recursive.
    if (!hidden)
        show();
}

RefreshRun::~RefreshRun() {
    {
        // Unregistering comes before runEnded, so showCurrentRun cannot hand the observer a run it
        // has already let go of.
        std::lock_guard<std::mutex> lock(currentRunMutex);
        if (currentRun == this)
            currentRun = nullptr;
    }
    if (observer_ != nullptr)
        observer_->runEnded(*this);
}

void RefreshRun::setStatus(std::u16string_view title, const std::filesystem::path& iconPath) {
    {
        std::lock_guard<std::mutex> lock(statusMutex_);
        status_.title = title;
        status_.iconPath = iconPath;
    }
    // The lock is released first because the observer may call status(), which takes the same
    // mutex.
    notifyChanged();
}

RefreshStatus RefreshRun::status() const {
    std::lock_guard<std::mutex> lock(statusMutex_);
    return status_;
}

void RefreshRun::setTargetCount(std::int32_t count) {
    targetCount_.store(count, std::memory_order_relaxed);
    notifyChanged();
}

void RefreshRun::countDone() {
    doneCount_.fetch_add(1, std::memory_order_relaxed);
    notifyChanged();
}

void RefreshRun::show() {
    if (observer_ == nullptr)
        return;
    // Set only when an observer exists, which lets showsLastState use the pointer without its own
    // null check.
    shown_.store(true);
    observer_->showRun(*this);
}

void RefreshRun::notifyChanged() {
    if (observer_ != nullptr)
        observer_->runChanged(*this);
}

void cancelCurrentRun() {
    std::lock_guard<std::mutex> lock(currentRunMutex);
    if (currentRun != nullptr)
        currentRun->requestCancel();
}

bool showCurrentRun(bool hidden) {
    std::lock_guard<std::mutex> lock(currentRunMutex);
    if (currentRun == nullptr)
        return false;
    if (!hidden)
        currentRun->show();
    return true;
}

std::u16string receivedSizeText(std::int64_t bytes) {
    const std::int64_t kilobytes = bytes / 1024;
    const std::string text =
        kilobytes > 9999 ? std::to_string(kilobytes / 1000) + " Mb" : std::to_string(kilobytes) + " Kb";
    return std::u16string(text.begin(), text.end());
}

std::int32_t filledProgressCells(std::int32_t done, std::int32_t target) {
    if (target <= 0 || done <= 0)
        return 0;
    // Widened to 64 bits so the product cannot overflow; 5 done of 10 gives 26 * 5 / 10 = 13
    // cells.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(kProgressBarCells) * done / target);
}

} // namespace fv
