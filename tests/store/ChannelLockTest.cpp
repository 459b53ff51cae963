#include "store/ChannelLock.h"

#include "TempDir.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(ChannelLockTest, OneLockPerFolderWhateverItsSpelling) {
    TempDir dir;
    auto lock = fv::LockChannelFolder(dir / "channel5");
    auto again = fv::LockChannelFolder(dir.path() / "channel9" / ".." / "channel5" / "");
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

} // namespace
