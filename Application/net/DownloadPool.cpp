/*
 * Hands download jobs to a small set of threads that run them through one shared fetcher. submit
 * queues a job under the pool's mutex and may add a thread; each thread loops in serve, takes a
 * job whose host has room, fetches with the mutex released and passes the outcome to the job's
 * PendingDownload, where wait picks it up. The two queues, the per-host counts and running_ are
 * read and changed only with that mutex held. The destructor ends the jobs still queued as
 * Cancelled before it joins, so no waiter is left hanging.
 */
#include "DownloadPool.h"

#include "text/CodePages.h"

#include <algorithm>
#include <cctype>
#include <curl/curl.h>

namespace fv {

DownloadOutcome PendingDownload::wait() {
    // Returns a copy and leaves done_ set, so a later call, or one from another thread, gets the
    // same outcome at once.
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [this] { return done_; });
    return outcome_;
}

void PendingDownload::finish(DownloadOutcome outcome) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        outcome_ = std::move(outcome);
        done_ = true;
    }
    finished_.notify_all();
}

std::string HostKey(std::u16string_view url) {
    const std::string address = utf8Encode(url);
    std::string key = address;
    if (CURLU* parsed = curl_url()) {
        char* scheme = nullptr;
        char* host = nullptr;
        char* port = nullptr;
        // An http address without a port gets 80 here and so shares its key with the same host
        // written with ":80". If one call fails, key stays the whole address.
        if (curl_url_set(parsed, CURLUPART_URL, address.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
            curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
            curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
            key = std::string(scheme) + "://" + host + ":" + port;
        // Pointers not filled in are still null, which curl_free accepts.
        curl_free(scheme);
        curl_free(host);
        curl_free(port);
        curl_url_cleanup(parsed);
    }
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return key;
}

DownloadPool::DownloadPool(HttpFetcher& fetcher, int transfers, int perHost)
    : fetcher_(fetcher), perHost_(std::max(1, perHost)), width_(std::max(1, transfers)) {
    threads_.reserve(static_cast<std::size_t>(width_));
}

DownloadPool::~DownloadPool() {
    std::deque<Job> dropped;
    bool busy = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        dropped.swap(now_);
        dropped.insert(dropped.end(), ahead_.begin(), ahead_.end());
        ahead_.clear();
        busy = running_ > 0;
    }
    changed_.notify_all();
    for (Job& job : dropped)
        job.download->finish({DownloadResult::Cancelled, DownloadFailure::None, {}, 0, false, {}, 0});
    // Moves the fetcher's close generation on, which makes transfers under way abort at their next
    // progress call. It also closes the idle connections, so it is left out when nothing runs.
    if (busy)
        fetcher_.closeHandles();
    // threads_ is read without the mutex: no submit may run at the same time as the destructor.
    for (std::thread& thread : threads_)
        thread.join();
}

std::shared_ptr<PendingDownload> DownloadPool::submit(DownloadRequest request, Urgency urgency) {
    auto download = std::make_shared<PendingDownload>(std::move(request));
    Job job{download, HostKey(download->request().url)};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        (urgency == Urgency::Now ? now_ : ahead_).push_back(std::move(job));
        startThreadsForWaitingJobs();
    }
    changed_.notify_one();
    return download;
}

DownloadOutcome DownloadPool::fetch(DownloadRequest request) {
    return submit(std::move(request), Urgency::Now)->wait();
}

// Needs mutex_ held. A job whose host is full is passed over but keeps its place, so it holds up
// no other host.
bool DownloadPool::takeJob(Job& job) {
    const auto hasRoom = [this](const Job& waiting) {
        const auto active = active_.find(waiting.host);
        return active == active_.end() || active->second < perHost_;
    };
    for (std::deque<Job>* waiting : {&now_, &ahead_}) {
        const auto next = std::find_if(waiting->begin(), waiting->end(), hasRoom);
        if (next != waiting->end()) {
            job = std::move(*next);
            waiting->erase(next);
            return true;
        }
    }
    return false;
}

// Needs mutex_ held. With a width of 8, two per host and five jobs for one idle host, startable
// ends at 2, so two threads exist and three jobs wait.
void DownloadPool::startThreadsForWaitingJobs() {
    const int threads = static_cast<int>(threads_.size());
    const int free = threads - running_;
    // Every thread has started, or the free ones are enough for every job waiting: nothing to count.
    if (threads == width_ || static_cast<int>(now_.size() + ahead_.size()) <= free)
        return;
    // Past this many jobs that could begin, every thread the width allows is needed.
    const int enough = free + (width_ - threads);
    // The jobs that could begin now, counted as takeJob hands them out: a host's room at a time.
    std::map<std::string_view, int> taken;
    int startable = 0;
    for (const std::deque<Job>* waiting : {&now_, &ahead_})
        for (auto job = waiting->begin(); job != waiting->end() && startable < enough; ++job) {
            const auto active = active_.find(job->host);
            // Starts from the host's running transfers: with one of two under way, only one
            // waiting job counts as startable.
            int& count =
                taken.try_emplace(job->host, active == active_.end() ? 0 : active->second).first->second;
            if (count < perHost_) {
                ++count;
                ++startable;
            }
        }
    for (int missing = startable - free; missing > 0; --missing)
        threads_.emplace_back([this] { serve(); });
}

void DownloadPool::serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        Job job;
        // The condition itself removes the job from its queue, under the lock, so two threads
        // cannot get the same one.
        changed_.wait(lock, [&] { return stopping_ || takeJob(job); });
        if (stopping_)
            return;
        // Counted before the lock is released, or another thread could overrun the host's bound.
        ++active_[job.host];
        ++running_;
        lock.unlock();
        DownloadOutcome outcome;
        if (fetcher_.cancelled())
            outcome = {DownloadResult::Cancelled, DownloadFailure::None, {}, 0, false, {}, 0};
        else
            outcome = fetcher_.fetch(job.download->request());
        job.download->finish(std::move(outcome));
        lock.lock();
        if (--active_[job.host] == 0)
            active_.erase(job.host);
        --running_;
        // A host with room again lets at most one waiting job go, which this thread takes itself unless it
        // takes an earlier one: one more thread is enough to look, not every idle one of a wide pool.
        changed_.notify_one();
    }
}

} // namespace fv
