#include "LocalSocketListener.h"

#include "SocketFolder.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fv {
namespace {

// Enough for the starts and questions of a busy moment; more wait in the kernel.
constexpr int kBacklog = 64;

} // namespace

LocalSocketListener::~LocalSocketListener() {
    if (fd_ < 0)
        return;
    close(fd_);
    // A later program may have taken the path over meanwhile: its socket stays.
    struct stat status {};
    if (lstat(path_.c_str(), &status) == 0 && status.st_dev == device_ && status.st_ino == inode_)
        unlink(path_.c_str());
}

bool LocalSocketListener::listen(const std::filesystem::path& path, std::string& error) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path.string();
    if (name.empty()) {
        error = "there is no private folder for the program's sockets";
        return false;
    }
    if (name.size() >= sizeof address.sun_path) {
        error = "the socket path " + name + " is too long";
        return false;
    }
    std::memcpy(address.sun_path, name.data(), name.size());
    struct stat status {};
    if (lstat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        error = "a folder is in the place of the socket " + name;
        return false;
    }
    unlink(name.c_str());

    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // The folder is the user's own; the socket itself is closed to others too.
    if (fd_ < 0 ||
        bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        chmod(name.c_str(), 0600) != 0 || ::listen(fd_, kBacklog) != 0 || lstat(name.c_str(), &status) != 0) {
        error = "cannot listen on " + name + ": " + std::strerror(errno);
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
        return false;
    }
    path_ = path;
    device_ = status.st_dev;
    inode_ = status.st_ino;
    return true;
}

int LocalSocketListener::accept() {
    for (;;) {
        const int connection = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return -1;
        }
        uid_t peer = 0;
        if (PeerIsThisUser(connection, peer))
            return connection;
        ReportRefusedPeer(path_, peer);
        close(connection);
    }
}

} // namespace fv
