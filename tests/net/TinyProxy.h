/*
 * Runs a real tinyproxy for tests that need a proxy with a password. The constructor does all the
 * work in order: look for the program, pick a port, write the configuration, spawn the process and
 * wait until the port answers. It reports no failure itself, so a test looks at installed() and
 * listening() before it uses port(). The destructor ends the process while its folder still
 * exists.
 */
#pragma once

#include "LocalServer.h"
#include "TempDir.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>

// A tinyproxy process on 127.0.0.1 that asks for basic authentication, started with a configuration of
// its own and stopped with the object.
class TinyProxy {
  public:
    TinyProxy(const std::string& user, const std::string& password) {
        installed_ = std::system("command -v tinyproxy >/dev/null 2>&1") == 0;
        if (!installed_)
            return;
        port_ = RefusingPort().port(); // free now that the probe socket is closed again
        const auto config = folder_ / "tinyproxy.conf";
        WriteFileBytes(config, "Port " + std::to_string(port_) +
                                   "\nListen 127.0.0.1\nTimeout 60\nMaxClients 10\nAllow 127.0.0.1\n"
                                   "BasicAuth " +
                                   user + " " + password +
                                   "\nLogLevel Critical\n"
                                   "LogFile \"" +
                                   (folder_ / "tinyproxy.log").string() + "\"\n");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::string configPath = config.string();
        char program[] = "tinyproxy";
        // Keeps tinyproxy in the foreground, so pid_ is the server itself and not a parent that
        // exits after forking a daemon.
        char foreground[] = "-d";
        char configOption[] = "-c";
        char* arguments[] = {program, foreground, configOption, configPath.data(), nullptr};
        // posix_spawnp returns an error number and may leave pid_ unspecified on failure, so it is
        // set back to -1, which the destructor and the wait below take as no process.
        if (posix_spawnp(&pid_, program, &actions, nullptr, arguments, environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        if (pid_ > 0)
            waitUntilListening();
    }
    ~TinyProxy() {
        if (pid_ > 0) {
            // waitpid returns once the process has ended, so no zombie stays and the configuration
            // and log are unused when folder_ is destroyed after this body.
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    // A copy would signal and wait for the same process a second time.
    TinyProxy(const TinyProxy&) = delete;
    TinyProxy& operator=(const TinyProxy&) = delete;

    bool installed() const { return installed_; }
    bool listening() const { return listening_; }
    int port() const { return port_; }

  private:
    void waitUntilListening() {
        // Up to 500 tries with 20 ms between them, about ten seconds in all; listening_ stays
        // false if none connects.
        for (int attempt = 0; attempt < 500 && !listening_; ++attempt) {
            // Each try takes a new socket, since the state of one whose connect failed is
            // unspecified.
            const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<std::uint16_t>(port_));
            listening_ = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            ::close(probe);
            if (!listening_)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    TempDir folder_;
    int port_ = 0;
    pid_t pid_ = -1;
    bool installed_ = false;
    bool listening_ = false;
};
