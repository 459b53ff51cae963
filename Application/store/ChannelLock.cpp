#include "ChannelLock.h"

#include <map>
#include <memory>

namespace fv {

namespace {

// The same folder may be named in several spellings ("a/channel5", "a/./channel5/"); they share one lock.
std::filesystem::path LockKey(const std::filesystem::path& channelFolder) {
    std::error_code error;
    std::filesystem::path key = channelFolder.empty() ? std::filesystem::current_path(error)
                                                      : std::filesystem::absolute(channelFolder, error);
    if (error)
        key = channelFolder;
    key = key.lexically_normal();
    if (!key.has_filename() && key.has_relative_path())
        key = key.parent_path();
    return key;
}

} // namespace

std::unique_lock<std::recursive_mutex> LockChannelFolder(const std::filesystem::path& channelFolder) {
    static std::mutex registryMutex;
    // Entries are never removed: a program knows a bounded number of channel folders, and a mutex must
    // outlive every lock taken on it.
    static std::map<std::filesystem::path, std::unique_ptr<std::recursive_mutex>> folderMutexes;

    std::recursive_mutex* folderMutex = nullptr;
    {
        std::lock_guard<std::mutex> guard(registryMutex);
        auto& slot = folderMutexes[LockKey(channelFolder)];
        if (!slot)
            slot = std::make_unique<std::recursive_mutex>();
        folderMutex = slot.get();
    }
    return std::unique_lock<std::recursive_mutex>(*folderMutex);
}

} // namespace fv
