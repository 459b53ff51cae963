// The thread by which the index follows a refresh run's merges.
#include "SearchIndex.h"
#include "SearchIndexEntries.h"
#include "SearchIndexFile.h"
#include "SearchIndexFollowing.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace fv {

struct SearchIndexFollower::Queue {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<IndexedChannel> waiting;
    bool ending = false;
    std::thread thread;

    void add(std::string folder, const std::filesystem::path& itemsInfo) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (const IndexedChannel& channel : waiting)
                if (channel.first == folder)
                    return; // read when its turn comes, as it then is
            waiting.emplace_back(std::move(folder), itemsInfo);
        }
        changed.notify_one();
    }

    // Reads the channels waiting, all of them at a time, until the follower ends and none waits. The index
    // is opened when there is work, if it exists by then.
    void follow() {
        SqliteFile index;
        bool open = false;
        for (;;) {
            std::vector<IndexedChannel> channels;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [this] { return ending || !waiting.empty(); });
                if (waiting.empty())
                    return;
                channels.swap(waiting);
            }
            if (!open && !(open = OpenSearchIndex(index, true)))
                continue; // no index to follow, or none that opens: its stamps show it out of step
            if (IsDamagedFileResult(ReindexChannels(index, channels))) {
                index.Close();
                DiscardSearchIndex();
                open = false;
            }
        }
    }
};

namespace {

// The follower of this process's run, if one is running.
std::mutex activeMutex;
SearchIndexFollower::Queue* active = nullptr;

} // namespace

SearchIndexFollower::SearchIndexFollower() {
    std::lock_guard<std::mutex> lock(activeMutex);
    if (active != nullptr)
        return; // another run's follower takes the changes
    queue_ = std::make_unique<Queue>();
    queue_->thread = std::thread([queue = queue_.get()] { queue->follow(); });
    active = queue_.get();
}

SearchIndexFollower::~SearchIndexFollower() {
    if (!queue_)
        return;
    {
        std::lock_guard<std::mutex> lock(activeMutex);
        active = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(queue_->mutex);
        queue_->ending = true;
    }
    queue_->changed.notify_one();
    queue_->thread.join();
}

bool HandToFollower(std::string folder, const std::filesystem::path& itemsInfo) {
    std::lock_guard<std::mutex> lock(activeMutex);
    if (active == nullptr)
        return false;
    active->add(std::move(folder), itemsInfo);
    return true;
}

} // namespace fv
