#pragma once

#include "HttpFetcher.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace fv {

class RefreshRun;

// What shows a refresh run while it goes on: the program's progress window, the command line's progress
// bar. The calls come from the refresh worker; the observer reads the run from its own thread too, from
// showRun until runEnded returns.
class RefreshRunObserver {
  public:
    virtual ~RefreshRunObserver() = default;
    // The run is to be shown: when it starts (unless it runs hidden), and again whenever another refresh
    // is requested while it runs.
    virtual void showRun(RefreshRun& run) = 0;
    // The channel being fetched or the counts changed.
    virtual void runChanged(const RefreshRun& run) = 0;
    // The run ends; the observer lets go of it before returning.
    virtual void runEnded(const RefreshRun& run) = 0;
    // The display goes away with the run (a window, rather than lines left on a terminal): the run's last
    // state then stays on show for a moment before runEnded.
    virtual bool closesWithRun() const { return true; }
};

// The channel a run is fetching, as the progress display shows it.
struct RefreshStatus {
    std::u16string title;
    std::filesystem::path iconPath; // the channel's favicon.ico
};

// The state of the refresh in progress, shared by the worker that feeds it and the display that shows it:
// the channel being fetched, the channels done of the target, and the cancel byte that the worker, the
// fetcher and the readers poll. While it exists it is the process's current run: one run at a time.
class RefreshRun {
  public:
    // Shows itself through observer (when there is one) unless hidden.
    RefreshRun(HttpFetcher& fetcher, RefreshRunObserver* observer, bool hidden);
    ~RefreshRun();
    RefreshRun(const RefreshRun&) = delete;
    RefreshRun& operator=(const RefreshRun&) = delete;

    void setStatus(std::u16string_view title, const std::filesystem::path& iconPath);
    RefreshStatus status() const;

    void setTargetCount(std::int32_t count);
    void countDone();
    std::int32_t targetCount() const { return targetCount_.load(std::memory_order_relaxed); }
    std::int32_t doneCount() const { return doneCount_.load(std::memory_order_relaxed); }

    // Set once by the stop button or a lost connection; the worker clears it only before its first
    // channel.
    void requestCancel() { cancelRequested_.store(true); }
    bool cancelRequested() const { return cancelRequested_.load(); }
    void clearCancel() { cancelRequested_.store(false); }
    const std::atomic<bool>& cancelFlag() const { return cancelRequested_; }

    // The run's fetcher, whose byte count the display shows; not owned.
    HttpFetcher& fetcher() const { return fetcher_; }

    // Shows the run again through its observer.
    void show();
    // The run was shown by a display that goes away with it: its last state should stay a moment.
    bool showsLastState() const { return shown_.load() && observer_->closesWithRun(); }

  private:
    void notifyChanged();

    HttpFetcher& fetcher_;
    RefreshRunObserver* observer_;
    mutable std::mutex statusMutex_; // the texts are replaced whole while the display reads them
    RefreshStatus status_;
    std::atomic<bool> cancelRequested_{false};
    std::atomic<bool> shown_{false}; // the observer was asked to show the run
    std::atomic<std::int32_t> doneCount_{0};
    std::atomic<std::int32_t> targetCount_{0};
};

// Stops the run in progress, if there is one, as its stop button does.
void cancelCurrentRun();

// Shows the run in progress again unless hidden; true when there is one.
bool showCurrentRun(bool hidden);

// The received size as the progress display shows it: whole kilobytes followed by " Kb", or, above 9999
// kilobytes, whole thousands of kilobytes followed by " Mb".
std::u16string receivedSizeText(std::int64_t bytes);

// Cells of the progress bar and how many of them stand for done of target channels (rounded down).
inline constexpr std::int32_t kProgressBarCells = 26;
std::int32_t filledProgressCells(std::int32_t done, std::int32_t target);

} // namespace fv
