/*
 * Runs searches one at a time on a worker thread and posts each answer to the thread this object
 * lives in. pending_ holds a single job, so a newer search overwrites a waiting one, while the
 * ticket check drops the answer of one already started. mutex_ guards pending_ and stopping_; the
 * ticket counters have no lock, so run and cancel belong on the object's own thread.
 */
#include "SearchRunner.h"

#include <memory>

namespace fv::ui {

SearchRunner::SearchRunner(QObject* parent) : QObject(parent) {
    answered = [](const SearchRequest&, const SearchAnswer&) {};
}

SearchRunner::~SearchRunner() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        pending_.reset();
    }
    wake_.notify_one();
    // A search under way finishes first: it may be writing the index.
    if (thread_.joinable())
        thread_.join();
}

void SearchRunner::run(std::vector<SearchedChannel> channels, SearchRequest request) {
    waitingFor_ = ++lastTicket_;
    {
        const std::lock_guard lock(mutex_);
        pending_ = Job{waitingFor_, std::move(channels), std::move(request)};
    }
    if (!thread_.joinable())
        thread_ = std::thread([this] { work(); });
    wake_.notify_one();
}

void SearchRunner::cancel() {
    // A search under way is not interrupted; its ticket, at least 1, no longer matches.
    waitingFor_ = 0;
    const std::lock_guard lock(mutex_);
    pending_.reset();
}

void SearchRunner::work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || pending_.has_value(); });
            if (stopping_)
                return;
            job = std::move(*pending_);
            pending_.reset();
        }
        auto answer = std::make_shared<const SearchAnswer>(SearchItems(job.channels, job.request));
        // Handed to the window's thread; a runner destroyed before it runs takes the call with it.
        QMetaObject::invokeMethod(
            this,
            [this, ticket = job.ticket, request = std::move(job.request), answer] {
                if (ticket != waitingFor_)
                    return;
                // Cleared before the call, so that answered can start another search without its
                // ticket being wiped.
                waitingFor_ = 0;
                answered(request, *answer);
            },
            Qt::QueuedConnection);
    }
}

} // namespace fv::ui
