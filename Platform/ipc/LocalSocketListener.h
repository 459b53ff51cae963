#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace fv {

// The listening end of a program's Unix socket. listen takes the path over (whatever is left there, a
// dead program's socket or a file, is replaced: call it only while holding the lock that makes this
// program the only one serving that path); the socket file is removed with the object, and only while
// it is still the one made here. Connections of other users are refused as they come.
class LocalSocketListener {
  public:
    LocalSocketListener() = default;
    ~LocalSocketListener();
    LocalSocketListener(const LocalSocketListener&) = delete;
    LocalSocketListener& operator=(const LocalSocketListener&) = delete;

    // False with error set when the socket cannot be made.
    bool listen(const std::filesystem::path& path, std::string& error);
    // The listening descriptor (non-blocking), to watch for readiness; -1 before listen.
    int descriptor() const { return fd_; }
    const std::filesystem::path& path() const { return path_; }

    // The next waiting connection of this user (non-blocking, closed on exec), or -1 when none waits
    // (connections of other users are closed and reported on the way). Fails with errno set to EMFILE or
    // ENFILE when the process or the system has no descriptor left.
    int accept();

  private:
    int fd_ = -1;
    std::filesystem::path path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

} // namespace fv
