#pragma once

// feedVoltaCli run as a user runs it: a process of its own whose output goes to files.

#include "TempDir.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

struct RunResult {
    std::string out;
    std::string err;
    int exitCode = -1;
};

// feedVoltaCli started with the arguments, its output going to the files name.stdout and name.stderr
// of scratch (processes that run at once take names of their own).
class CliProcess {
  public:
    CliProcess(std::vector<std::string> args, const std::filesystem::path& scratch,
               const std::string& name = "cli")
        : out_(scratch / (name + ".stdout")), err_(scratch / (name + ".stderr")) {
        std::vector<std::string> argv = {FV_CLI_PATH};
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
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;
    CliProcess(CliProcess&& other) noexcept
        : out_(std::move(other.out_)), err_(std::move(other.err_)), pid_(other.pid_) {
        other.pid_ = -1;
    }
    ~CliProcess() {
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
    }

    void interrupt() const { kill(pid_, SIGINT); }
    // What the process wrote on stderr so far.
    std::string errorsSoFar() const { return ReadFileBytes(err_); }

    RunResult wait() {
        RunResult result;
        int status = 0;
        if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status))
            result.exitCode = WEXITSTATUS(status);
        pid_ = -1;
        result.out = ReadFileBytes(out_);
        result.err = ReadFileBytes(err_);
        return result;
    }

  private:
    std::filesystem::path out_;
    std::filesystem::path err_;
    pid_t pid_ = -1;
};
