#include "ChannelLock.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

namespace fv {

// One per folder the process has locked. depth and descriptor change only while mutex is held.
struct ChannelFolderState {
    std::filesystem::path folder;
    std::recursive_mutex mutex;
    int depth = 0;       // ChannelFilesLock holdings of the thread that has the mutex
    int descriptor = -1; // the folder, flocked while depth > 0; -1 when it could not be opened
};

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

ChannelFolderState& FolderState(const std::filesystem::path& channelFolder) {
    static std::mutex registryMutex;
    // Entries are never removed: a program knows a bounded number of channel folders, and a mutex must
    // outlive every lock taken on it.
    static std::map<std::filesystem::path, std::unique_ptr<ChannelFolderState>> folders;

    std::lock_guard<std::mutex> guard(registryMutex);
    const std::filesystem::path key = LockKey(channelFolder);
    auto& slot = folders[key];
    if (!slot) {
        slot = std::make_unique<ChannelFolderState>();
        slot->folder = key;
    }
    return *slot;
}

// Other processes' holdings of the folder. A folder that does not exist (yet) holds no item files, and
// a file system without flock still has the in-process lock: either way the holding goes on without it.
void LockAcrossProcesses(ChannelFolderState& state) {
    state.descriptor = open(state.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (state.descriptor < 0)
        return;
    while (flock(state.descriptor, LOCK_EX) != 0 && errno == EINTR) {
    }
}

void UnlockAcrossProcesses(ChannelFolderState& state) {
    if (state.descriptor < 0)
        return;
    flock(state.descriptor, LOCK_UN);
    close(state.descriptor);
    state.descriptor = -1;
}

} // namespace

std::unique_lock<std::recursive_mutex> LockChannelFolder(const std::filesystem::path& channelFolder) {
    return std::unique_lock<std::recursive_mutex>(FolderState(channelFolder).mutex);
}

ChannelFilesLock::ChannelFilesLock(const std::filesystem::path& channelFolder)
    : state_(&FolderState(channelFolder)) {
    state_->mutex.lock();
    if (state_->depth++ == 0)
        LockAcrossProcesses(*state_);
}

ChannelFilesLock::~ChannelFilesLock() {
    if (--state_->depth == 0)
        UnlockAcrossProcesses(*state_);
    state_->mutex.unlock();
}

std::recursive_mutex* ChannelFilesLock::mutex() const {
    return &state_->mutex;
}

} // namespace fv
