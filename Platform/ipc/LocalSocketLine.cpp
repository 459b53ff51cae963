/*
 * Carries one request and one answer over a Unix stream socket, under a single deadline fixed at
 * the start and shared by connecting, sending and receiving. The socket is non-blocking, so
 * waiting happens in poll, or in short sleeps while connecting, where the deadline can be checked.
 * The file's owner is checked before connecting and the peer's user before the first byte is sent.
 */
#include "LocalSocketLine.h"

#include "SocketFolder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace fv {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kConnectRetry{20};

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// Waits for the events on fd until the deadline; false on a timeout or an error.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        // The time left is worked out anew on each turn, so a signal that interrupts poll does not
        // lengthen the wait. Less than one millisecond rounds down to 0 and counts as a timeout.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd entry{fd, events, 0};
        const int ready = poll(&entry, 1, static_cast<int>(left.count()));
        // A hang-up counts as ready: recv then gives the remaining bytes, or the 0 that ends the
        // exchange.
        if (ready > 0)
            return (entry.revents & events) != 0 || (entry.revents & POLLHUP) != 0;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

} // namespace

std::optional<std::string> AskLocalSocket(const std::filesystem::path& path, std::string_view line,
                                          std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path.string();
    // The path must leave room for a zero byte, which the zeroed address supplies after the copy.
    if (name.empty() || name.size() >= sizeof address.sun_path)
        return std::nullopt;
    // Only a socket of this user is spoken to.
    struct stat status {};
    // lstat looks at the path itself, so a symbolic link is refused even when it leads to a
    // socket.
    if (lstat(name.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode))
        return std::nullopt;
    if (status.st_uid != geteuid()) {
        ReportForeignSocket(path, status.st_uid);
        return std::nullopt;
    }
    std::memcpy(address.sun_path, name.data(), name.size());

    Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.get() < 0)
        return std::nullopt;
    // A listener whose queue is full says so at once: it is asked again until the deadline.
    while (connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EAGAIN || Clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(kConnectRetry);
    }
    // And only a process of this user, whoever made the file.
    uid_t peer = 0;
    if (!PeerIsThisUser(socket.get(), peer)) {
        ReportForeignSocket(path, peer);
        return std::nullopt;
    }

    const std::string request = std::string(line) + '\n';
    std::size_t sent = 0;
    while (sent < request.size()) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE, which by
        // default ends the program.
        const ssize_t count = send(socket.get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (count > 0) {
            sent += static_cast<std::size_t>(count);
        } else if (count < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!WaitFor(socket.get(), POLLOUT, deadline))
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }

    constexpr std::size_t kMaxAnswer = 4096;
    std::string answer;
    for (;;) {
        const std::size_t newline = answer.find('\n');
        // Whatever follows the first newline is dropped with the connection.
        if (newline != std::string::npos)
            return answer.substr(0, newline);
        // The size is tested before each read of up to 256 bytes, so answer never grows beyond
        // 4096 + 256 = 4352 bytes.
        if (answer.size() > kMaxAnswer || !WaitFor(socket.get(), POLLIN, deadline))
            return std::nullopt;
        char buffer[256];
        const ssize_t count = recv(socket.get(), buffer, sizeof buffer, 0);
        if (count > 0)
            answer.append(buffer, static_cast<std::size_t>(count));
        else if (count == 0 || (errno != EAGAIN && errno != EINTR))
            return std::nullopt;
    }
}

} // namespace fv
