#pragma once

// Another program that keeps a SQLite file locked for itself: a forked process that holds BEGIN EXCLUSIVE
// on the file until it is released (or the object goes).

#include <filesystem>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

class StoreHolder {
  public:
    explicit StoreHolder(const std::filesystem::path& file) {
        int ready[2];
        int release[2];
        if (pipe(ready) != 0 || pipe(release) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(release[1]);
            sqlite3* db = nullptr;
            const bool held = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
                              sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
            const char answer = held ? 'y' : 'n';
            [[maybe_unused]] const ssize_t told = write(ready[1], &answer, 1);
            char byte = 0;
            [[maybe_unused]] const ssize_t waited = read(release[0], &byte, 1);
            _exit(0); // the lock goes with the process
        }
        close(ready[1]);
        close(release[0]);
        releaseEnd_ = release[1];
        char answer = 'n';
        held_ = pid_ > 0 && read(ready[0], &answer, 1) == 1 && answer == 'y';
        close(ready[0]);
    }
    ~StoreHolder() { release(); }
    StoreHolder(const StoreHolder&) = delete;
    StoreHolder& operator=(const StoreHolder&) = delete;

    bool held() const { return held_; }
    // Ends the holding process, and with it the lock.
    void release() {
        if (releaseEnd_ >= 0) {
            close(releaseEnd_);
            releaseEnd_ = -1;
        }
        if (pid_ > 0) {
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
        held_ = false;
    }

  private:
    pid_t pid_ = -1;
    int releaseEnd_ = -1;
    bool held_ = false;
};
