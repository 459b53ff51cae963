#pragma once

// A real small file system that fills up: a tmpfs of a given size mounted on a folder of a TempDir.
// Mounting needs root; a test skips when it cannot mount (not root, or no permission in a container).

#include "TempDir.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

class SmallDisk {
  public:
    // Mounts a tmpfs of sizeBytes on dir / "disk".
    SmallDisk(const TempDir& dir, std::uint64_t sizeBytes) : folder_(dir / "disk") {
        std::filesystem::create_directories(folder_);
        if (geteuid() != 0) {
            failure_ = "mounting a small tmpfs needs root";
            return;
        }
        const std::string options = "size=" + std::to_string(sizeBytes);
        if (mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            failure_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~SmallDisk() {
        // Detached even while a program still has a file open there; the TempDir then removes the folder.
        if (mounted_)
            umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    // Why the disk could not be mounted, for the skip.
    const std::string& failure() const { return failure_; }
    const std::filesystem::path& folder() const { return folder_; }

    std::uint64_t freeBytes() const {
        struct statvfs status {};
        statvfs(folder_.c_str(), &status);
        return static_cast<std::uint64_t>(status.f_bavail) * status.f_frsize;
    }
    // Takes space with a file of its own until about leaveFree bytes are left (none with 0).
    void fill(std::uint64_t leaveFree) {
        const std::uint64_t free = freeBytes();
        std::ofstream filler(folder_ / "filler", std::ios::binary | std::ios::app);
        const std::string block(4096, 'f');
        for (std::uint64_t taken = 0; taken + leaveFree + block.size() <= free && filler; taken += block.size())
            filler.write(block.data(), static_cast<std::streamsize>(block.size()));
        if (leaveFree == 0) {
            // The last partial blocks too.
            while (filler.write("f", 1) && filler.flush()) {
            }
        }
    }
    // Gives the space back.
    void empty() {
        std::error_code ignored;
        std::filesystem::remove(folder_ / "filler", ignored);
    }

  private:
    std::filesystem::path folder_;
    bool mounted_ = false;
    std::string failure_;
};
