#pragma once

#include <filesystem>
#include <mutex>

namespace fv {

struct ChannelFolderState;

// Operations that open one channel's item files are serialised: a merge, a mark-as-read and a list load
// of the same channel never overlap. Within a process the lock is a recursive mutex per folder, so an
// operation may call another; LockChannelFolder takes only that, for readers that keep a file open.
std::unique_lock<std::recursive_mutex> LockChannelFolder(const std::filesystem::path& channelFolder);

// The holding of the item-file operations: the folder's mutex and, at the outermost holding of the
// thread, an flock on the folder itself, which other processes' holdings wait for. Given up with the
// object.
class ChannelFilesLock {
  public:
    explicit ChannelFilesLock(const std::filesystem::path& channelFolder);
    ~ChannelFilesLock();
    ChannelFilesLock(const ChannelFilesLock&) = delete;
    ChannelFilesLock& operator=(const ChannelFilesLock&) = delete;

    // The folder's in-process mutex: the same for every spelling of its path.
    std::recursive_mutex* mutex() const;

  private:
    ChannelFolderState* state_;
};

} // namespace fv
