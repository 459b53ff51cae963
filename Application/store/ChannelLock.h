#pragma once

#include <filesystem>
#include <mutex>

namespace fv {

// Operations that open one channel's item files are serialised: a merge, a mark-as-read and a list load
// of the same channel never overlap. The lock is recursive, so an operation may call another.
std::unique_lock<std::recursive_mutex> LockChannelFolder(const std::filesystem::path& channelFolder);

} // namespace fv
