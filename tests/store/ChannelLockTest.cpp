#include "store/ChannelLock.h"

#include "ChildProcesses.h"
#include "TempDir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <thread>

namespace {

TEST(ChannelLockTest, OneLockPerFolderWhateverItsSpelling) {
    TempDir dir;
    auto lock = fv::LockChannelFolder(dir / "channel5");
    const fv::ChannelFilesLock again(dir.path() / "channel9" / ".." / "channel5" / "");
    EXPECT_EQ(lock.mutex(), again.mutex());
    auto other = fv::LockChannelFolder(dir / "channel6");
    EXPECT_NE(lock.mutex(), other.mutex());

    // Held here, so another thread cannot take the same channel but can take another one.
    std::thread([&] {
        EXPECT_FALSE(lock.mutex()->try_lock());
        auto unrelated = fv::LockChannelFolder(dir / "channel7");
        EXPECT_TRUE(unrelated.owns_lock());
    }).join();
}

// Whether another process finds the folder's lock free.
bool FreeForAnotherProcess(const std::filesystem::path& folder) {
    return RunInChildren(1, [&](int) {
               const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
               return descriptor >= 0 && flock(descriptor, LOCK_EX | LOCK_NB) == 0 ? 0 : 1;
           })[0] == 0;
}

TEST(ChannelLockTest, OtherProcessesSeeTheFolderHeldUntilTheOutermostHoldingEnds) {
    TempDir dir;
    const std::filesystem::path folder = dir / "channel5";
    std::filesystem::create_directory(folder);
    {
        const fv::ChannelFilesLock outer(folder);
        {
            const fv::ChannelFilesLock inner(folder);
            EXPECT_FALSE(FreeForAnotherProcess(folder));
        }
        EXPECT_FALSE(FreeForAnotherProcess(folder));
    }
    EXPECT_TRUE(FreeForAnotherProcess(folder));
    // A folder that is not there yet is locked within the process only; the in-process lock alone is
    // never seen by other processes.
    const fv::ChannelFilesLock missing(dir / "channel6");
    EXPECT_NE(missing.mutex(), nullptr);
    auto inProcess = fv::LockChannelFolder(folder);
    EXPECT_TRUE(FreeForAnotherProcess(folder));
}

} // namespace
