#pragma once

#include <filesystem>
#include <mutex>

namespace fv {

struct ChannelFolderState;

// The holding of one channel folder's lock, given up with the object. Operations that open one
// channel's item files are serialised by it: a merge, a mark-as-read and a list load of the same channel
// never overlap, neither between threads nor between processes. Within a process it is a recursive
// mutex, so an operation may call another; the outermost holding also takes an flock on the folder
// itself, which other processes see.
class ChannelFolderLock {
  public:
    explicit ChannelFolderLock(ChannelFolderState& state);
    ~ChannelFolderLock();
    ChannelFolderLock(ChannelFolderLock&& other) noexcept;
    ChannelFolderLock(const ChannelFolderLock&) = delete;
    ChannelFolderLock& operator=(const ChannelFolderLock&) = delete;
    ChannelFolderLock& operator=(ChannelFolderLock&&) = delete;

    // The in-process mutex of the folder: the same for every spelling of its path.
    std::recursive_mutex* mutex() const;

  private:
    ChannelFolderState* state_;
};

ChannelFolderLock LockChannelFolder(const std::filesystem::path& channelFolder);

} // namespace fv
