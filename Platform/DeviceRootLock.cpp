#include "DeviceRootLock.h"

#include "DeviceRoot.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace fv {
namespace {

constexpr const char* kLockFileName = "writer.lock";
// The holder's description is short; more is never read back.
constexpr std::size_t kMaxHolderLength = 200;

std::string Description(const std::string& holderName) {
    return holderName + ", process " + std::to_string(getpid());
}

} // namespace

DeviceRootLock::DeviceRootLock(std::string holderName) : DeviceRootLock(std::move(holderName), DeviceRoot()) {}

DeviceRootLock::DeviceRootLock(std::string holderName, std::filesystem::path deviceRoot)
    : holderName_(std::move(holderName)), root_(std::move(deviceRoot)) {}

DeviceRootLock::~DeviceRootLock() {
    Release();
    if (descriptor_ >= 0)
        close(descriptor_);
}

std::filesystem::path DeviceRootLock::lockFile() const {
    return root_ / kLockFileName;
}

bool DeviceRootLock::open() {
    std::error_code error;
    std::filesystem::create_directories(root_, error);
    // The lock file is never removed: a program waiting on a removed file would hold a lock nobody else
    // sees. Its content is only a name, so it gets the user's usual mode.
    descriptor_ = ::open(lockFile().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (descriptor_ < 0) {
        failure_ = std::strerror(errno);
        state_ = State::Unavailable;
        return false;
    }
    return true;
}

bool DeviceRootLock::TryAcquire() {
    if (held())
        return true;
    failure_.clear();
    if (descriptor_ < 0 && !open())
        return false;
    int rc = 0;
    do
        rc = flock(descriptor_, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        if (errno == EWOULDBLOCK) {
            state_ = State::HeldElsewhere;
        } else {
            failure_ = std::strerror(errno);
            state_ = State::Unavailable;
        }
        return false;
    }
    state_ = State::Held;
    // Only a name for others' messages: a failure to write it does not give the lock up.
    const std::string description = Description(holderName_);
    if (ftruncate(descriptor_, 0) == 0) {
        const ssize_t written = pwrite(descriptor_, description.data(), description.size(), 0);
        static_cast<void>(written);
    }
    return true;
}

bool DeviceRootLock::Acquire(std::chrono::milliseconds wait,
                             const std::function<void(const std::string& holder)>& onWaiting) {
    if (TryAcquire())
        return true;
    if (state_ != State::HeldElsewhere)
        return false;
    if (onWaiting)
        onWaiting(holder());
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (TryAcquire())
            return true;
        if (state_ != State::HeldElsewhere)
            return false;
    }
    return false;
}

void DeviceRootLock::Release() {
    if (!held())
        return;
    // The name goes first, so that it never outlives the holding.
    const int truncated = ftruncate(descriptor_, 0);
    static_cast<void>(truncated);
    flock(descriptor_, LOCK_UN);
    state_ = State::Released;
}

std::string DeviceRootLock::holder() const {
    if (held())
        return Description(holderName_);
    const int descriptor = ::open(lockFile().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0)
        return {};
    char buffer[kMaxHolderLength];
    const ssize_t got = pread(descriptor, buffer, sizeof buffer, 0);
    close(descriptor);
    std::string text;
    // Another program's text: only printable characters reach a message.
    for (ssize_t i = 0; i < got; ++i) {
        const auto byte = static_cast<unsigned char>(buffer[i]);
        if (byte >= 0x20 && byte != 0x7F)
            text.push_back(static_cast<char>(byte));
    }
    return text;
}

} // namespace fv
