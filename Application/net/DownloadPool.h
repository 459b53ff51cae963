#pragma once

#include "HttpFetcher.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace fv {

// A download handed to a DownloadPool; its outcome once it has ended.
class PendingDownload {
  public:
    explicit PendingDownload(DownloadRequest request) : request_(std::move(request)) {}
    const DownloadRequest& request() const { return request_; }
    // Waits until the download has ended.
    DownloadOutcome wait();

  private:
    friend class DownloadPool;
    void finish(DownloadOutcome outcome);

    DownloadRequest request_;
    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    DownloadOutcome outcome_;
};

// A few threads that run the downloads of a refresh through its fetcher: at most `transfers` at once and
// at most `perHost` to one host (scheme, host and port), in the order they were handed in, those wanted
// now before those fetched ahead. A thread starts only when a download could begin and no thread is free
// for it, so a wide pool over a few hosts keeps a few threads. Downloads not begun when the fetcher's
// cancel byte is set end Cancelled without a request.
class DownloadPool {
  public:
    enum class Urgency { Ahead, Now };

    DownloadPool(HttpFetcher& fetcher, int transfers, int perHost);
    // Downloads not begun are dropped (Cancelled), those under way are stopped (closeHandles); waits for
    // the threads.
    ~DownloadPool();
    DownloadPool(const DownloadPool&) = delete;
    DownloadPool& operator=(const DownloadPool&) = delete;

    std::shared_ptr<PendingDownload> submit(DownloadRequest request, Urgency urgency);
    // submit, then wait: one download as the caller's own.
    DownloadOutcome fetch(DownloadRequest request);

    HttpFetcher& fetcher() const { return fetcher_; }

  private:
    struct Job {
        std::shared_ptr<PendingDownload> download;
        std::string host;
    };
    void serve();
    // Takes the first waiting job whose host has room, those wanted now first; false when none has.
    bool takeJob(Job& job);
    // Starts threads, up to the pool's width, for the waiting jobs that could begin now and that no free
    // thread will take.
    void startThreadsForWaitingJobs();

    HttpFetcher& fetcher_;
    const int perHost_;
    const int width_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> now_;               // waiting, wanted now
    std::deque<Job> ahead_;             // waiting, fetched ahead
    std::map<std::string, int> active_; // transfers under way by host
    int running_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// The scheme, host and port of url, lower case: what the per-host bound counts by. The whole address
// when it cannot be parsed.
std::string HostKey(std::u16string_view url);

} // namespace fv
