#pragma once

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <httplib.h>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

inline std::u16string Ascii16(std::string_view text) {
    return std::u16string(text.begin(), text.end());
}

// An HTTP or HTTPS server on 127.0.0.1 at a free port, serving on a thread of its own from start() until
// the object goes. Routes are added to server() before start().
class LocalServer {
  public:
    explicit LocalServer(std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>(),
                         std::string scheme = "http")
        : server_(std::move(server)), scheme_(std::move(scheme)) {}
    ~LocalServer() {
        if (thread_.joinable()) {
            server_->stop();
            thread_.join();
        }
    }
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    httplib::Server& server() { return *server_; }

    void start() {
        port_ = server_->bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        // A server stopped before its thread began to listen would listen for ever.
        for (int i = 0; i < 10000 && !server_->is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    int port() const { return port_; }

    std::u16string url(std::string_view target) const {
        return Ascii16(scheme_ + "://127.0.0.1:" + std::to_string(port_) + std::string(target));
    }

  private:
    std::unique_ptr<httplib::Server> server_;
    std::string scheme_;
    int port_ = -1;
    std::thread thread_;
};

// A free port on 127.0.0.1 held for the object's life. Not listening, it refuses connections; listening,
// it takes them and never answers (nothing accepts them).
class LoopbackPort {
  public:
    explicit LoopbackPort(bool listening) {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        if (listening)
            ::listen(socket_, 8);
        socklen_t length = sizeof address;
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~LoopbackPort() { ::close(socket_); }
    LoopbackPort(const LoopbackPort&) = delete;
    LoopbackPort& operator=(const LoopbackPort&) = delete;

    int port() const { return port_; }
    std::string url(std::string_view target) const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(target);
    }

  private:
    int socket_ = -1;
    int port_ = 0;
};

struct RefusingPort : LoopbackPort {
    RefusingPort() : LoopbackPort(false) {}
};

struct SilentPort : LoopbackPort {
    SilentPort() : LoopbackPort(true) {}
};

// Holds server handlers back until the test opens it; a handler never waits longer than a minute, so a
// failing test cannot hang the suite.
class Gate {
  public:
    void open() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        opened_.wait_for(lock, std::chrono::minutes(1), [this] { return open_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// A certificate for 127.0.0.1 that no authority vouches for, made with the openssl tool in folder.
struct CertificateFiles {
    std::filesystem::path certificate;
    std::filesystem::path key;
};
inline std::optional<CertificateFiles> MakeSelfSignedCertificate(const std::filesystem::path& folder) {
    CertificateFiles files{folder / "cert.pem", folder / "key.pem"};
    const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1"
                                " -addext subjectAltName=IP:127.0.0.1 -keyout '" +
                                files.key.string() + "' -out '" + files.certificate.string() +
                                "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return std::nullopt;
    return files;
}
