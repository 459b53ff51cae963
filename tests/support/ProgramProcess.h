#pragma once

// A program of the system run as the system runs it: a process of its own whose output goes to files,
// watched while it runs and stopped with the object.

#include "TempDir.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

// What a program that has ended wrote, and how it ended.
struct RunResult {
    std::string out;
    std::string err;
    int exitCode = -1; // -1 when it did not end by itself
};

// Whether a program's output holds part.
inline bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class ProgramProcess {
  public:
    // Starts program with the arguments; stdout and stderr go to name.stdout and name.stderr of scratch.
    ProgramProcess(const std::string& program, std::vector<std::string> args, const std::filesystem::path& scratch,
                   const std::string& name)
        : out_(scratch / (name + ".stdout")), err_(scratch / (name + ".stderr")) {
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> pointers;
        for (std::string& arg : argv)
            pointers.push_back(arg.data());
        pointers.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, pointers.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;
    ProgramProcess(ProgramProcess&& other) noexcept
        : out_(std::move(other.out_)), err_(std::move(other.err_)), pid_(other.pid_) {
        other.pid_ = -1;
    }
    ~ProgramProcess() { stop(); }

    bool started() const { return pid_ > 0; }
    std::string output() const { return ReadFileBytes(out_); }
    std::string errors() const { return ReadFileBytes(err_); }

    // Waits until stderr holds text; false after timeout.
    bool waitForError(const std::string& text, std::chrono::milliseconds timeout) const {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (errors().find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

    // The exit code once the process ended by itself within timeout; -1 otherwise.
    int waitForExit(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (pid_ > 0) {
            int status = 0;
            const pid_t done = waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (std::chrono::steady_clock::now() >= deadline)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }

    void interrupt() const {
        if (pid_ > 0)
            kill(pid_, SIGINT);
    }

    // Waits for the process to end however long it takes; what it wrote and its exit code.
    RunResult wait() {
        RunResult result;
        int status = 0;
        if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status))
            result.exitCode = WEXITSTATUS(status);
        pid_ = -1;
        result.out = output();
        result.err = errors();
        return result;
    }

    // Ends the process (SIGTERM, then SIGKILL) and waits for it.
    void stop() {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        if (waitForExit(std::chrono::seconds(5)) == -1 && pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

  private:
    std::filesystem::path out_;
    std::filesystem::path err_;
    pid_t pid_ = -1;
};
