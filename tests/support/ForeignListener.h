#pragma once

// A program of another local user listening on a Unix socket: the socket is made by this process (its
// file is this user's unless handed over) and listened on by a child process that runs as nobody. Tests
// that need it run as root and skip otherwise.

#include <csignal>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

inline constexpr uid_t kNobody = 65534;

inline bool RunningAsRoot() {
    return geteuid() == 0;
}

class ForeignListener {
  public:
    // With foreignFile the socket's file belongs to nobody too; otherwise only the listening process does.
    ForeignListener(const std::filesystem::path& path, bool foreignFile) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string name = path.string();
        std::memcpy(address.sun_path, name.data(), name.size());
        unlink(name.c_str());
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            chmod(name.c_str(), 0666) != 0 || (foreignFile && lchown(name.c_str(), kNobody, kNobody) != 0) ||
            pipe(ready_) != 0 || pipe(received_) != 0)
            return;
        child_ = fork();
        if (child_ == 0) {
            close(ready_[0]);
            close(received_[0]);
            // Listening as nobody makes nobody the peer that connecting programs see.
            if (setgid(kNobody) != 0 || setuid(kNobody) != 0 || listen(fd, 16) != 0 || write(ready_[1], "r", 1) != 1)
                _exit(1);
            for (;;) {
                const int connection = accept(fd, nullptr, nullptr);
                if (connection < 0)
                    continue;
                pollfd entry{connection, POLLIN, 0};
                char buffer[512];
                ssize_t count = 0;
                while (poll(&entry, 1, 2000) > 0 && (count = read(connection, buffer, sizeof buffer)) > 0)
                    (void)!write(received_[1], buffer, static_cast<std::size_t>(count));
                close(connection);
            }
        }
        close(fd);
        close(ready_[1]);
        close(received_[1]);
        char byte = 0;
        listening_ = child_ > 0 && read(ready_[0], &byte, 1) == 1;
    }
    ~ForeignListener() {
        stop();
        for (int fd : {ready_[0], received_[0]})
            if (fd >= 0)
                close(fd);
    }
    ForeignListener(const ForeignListener&) = delete;
    ForeignListener& operator=(const ForeignListener&) = delete;

    bool listening() const { return listening_; }

    // Ends the listener; what the programs that connected to it sent.
    std::string received() {
        stop();
        std::string bytes;
        char buffer[512];
        ssize_t count = 0;
        while (received_[0] >= 0 && (count = read(received_[0], buffer, sizeof buffer)) > 0)
            bytes.append(buffer, static_cast<std::size_t>(count));
        return bytes;
    }

  private:
    void stop() {
        if (child_ <= 0)
            return;
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
        child_ = -1;
    }

    pid_t child_ = -1;
    int ready_[2] = {-1, -1};
    int received_[2] = {-1, -1};
    bool listening_ = false;
};
