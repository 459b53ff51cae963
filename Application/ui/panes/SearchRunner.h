#pragma once

#include "store/SearchIndex.h"

#include <QObject>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace fv::ui {

// Runs searches on a thread of its own: a search that first brings the index up to date may read every
// channel's item file, and the window goes on meanwhile. Only the answer of the latest search reaches
// answered, on the window's thread; a search started meanwhile, cancel() or the end of the runner (the
// window closing) drops the answer of an earlier one. A search waiting for its turn is replaced by a newer
// one before it starts.
class SearchRunner : public QObject {
    Q_OBJECT
  public:
    explicit SearchRunner(QObject* parent = nullptr);
    ~SearchRunner() override;

    // Called on the window's thread with the request and its answer.
    std::function<void(const SearchRequest& request, const SearchAnswer& answer)> answered;

    void run(std::vector<SearchedChannel> channels, SearchRequest request);
    void cancel();
    // Whether a search was started whose answer has not been given yet.
    bool running() const { return waitingFor_ != 0; }

  private:
    struct Job {
        std::uint64_t ticket = 0;
        std::vector<SearchedChannel> channels;
        SearchRequest request;
    };

    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Job> pending_;
    bool stopping_ = false;
    std::thread thread_;
    // On the window's thread: the last ticket given out, and the one whose answer is awaited (0: none).
    std::uint64_t lastTicket_ = 0;
    std::uint64_t waitingFor_ = 0;
};

} // namespace fv::ui
