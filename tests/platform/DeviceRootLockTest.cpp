/*
 * Checks the lock that lets one holder at a time work on a device root. A lock object is given a
 * label and tries to take the lock at once or within a time limit; when it fails, state() and
 * holder() tell why and who has it. Child processes play the other programs, because the lock has
 * to work between processes as well as between two objects in one.
 */
#include "DeviceRootLock.h"

#include "ChildProcesses.h"
#include "DeviceRootFixture.h"

#include <unistd.h>

namespace fv {
namespace {

using namespace std::chrono_literals;

class DeviceRootLockTest : public DeviceRootFixture {};

// What another process finds: 0 it took the lock, 1 held by the expected holder, 2 anything else.
int TryInChild(const std::string& expectedHolder) {
    return RunInChildren(1, [&](int) {
        // The lock object ends with this function, so a child that took the lock does not keep it
        // from the test.
        DeviceRootLock lock("feedVoltaCli add");
        if (lock.TryAcquire())
            return 0;
        return lock.state() == DeviceRootLock::State::HeldElsewhere && lock.holder() == expectedHolder ? 1 : 2;
    })[0];
}

TEST_F(DeviceRootLockTest, OneHolderAtATimeAcrossProcessesAndWithinOne) {
    DeviceRootLock window("feedVolta window");
    ASSERT_TRUE(window.TryAcquire());
    EXPECT_TRUE(window.TryAcquire()); // taking it again is a no-op
    const std::string description = "feedVolta window, process " + std::to_string(getpid());
    EXPECT_EQ(window.holder(), description);
    EXPECT_EQ(TryInChild(description), 1);

    DeviceRootLock second("feedVoltaCli set", root());
    // The holder is in this same thread and cannot let go meanwhile, so the call must give up
    // after its 100 ms.
    EXPECT_FALSE(second.Acquire(100ms));
    EXPECT_EQ(second.state(), DeviceRootLock::State::HeldElsewhere);

    window.Release();
    EXPECT_EQ(window.state(), DeviceRootLock::State::Released);
    EXPECT_EQ(second.holder(), ""); // the name went with the holding
    EXPECT_EQ(TryInChild(""), 0);
    EXPECT_TRUE(second.TryAcquire());
}

TEST_F(DeviceRootLockTest, AWriterWaitsForAHolderThatEndsEvenWithoutReleasing) {
    // The pipe tells the test that the child has the lock; without it the test could take the lock
    // first and have nobody to wait for.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        DeviceRootLock refresh("feedVoltaCli refresh");
        const char byte = refresh.TryAcquire() ? 'y' : 'n';
        static_cast<void>(write(ready[1], &byte, 1));
        // Holds the lock long enough for the test to find it taken; the five seconds it may wait
        // leave ample room.
        usleep(300'000);
        _exit(0); // no destructor: the lock goes with the process
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');
    std::string waitedFor;
    DeviceRootLock lock("feedVoltaCli add");
    EXPECT_TRUE(lock.Acquire(5s, [&](const std::string& holder) { waitedFor = holder; }));
    EXPECT_EQ(waitedFor, "feedVoltaCli refresh, process " + std::to_string(child));
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
}

TEST_F(DeviceRootLockTest, ARootThatCannotHoldTheLockFileIsUnavailable) {
    // A plain file in place of the root folder, so no lock file can be created inside it.
    const std::filesystem::path notAFolder = root() / "file";
    WriteFileBytes(notAFolder, "x");
    DeviceRootLock lock("feedVoltaCli add", notAFolder);
    bool waited = false;
    EXPECT_FALSE(lock.Acquire(1s, [&](const std::string&) { waited = true; }));
    EXPECT_EQ(lock.state(), DeviceRootLock::State::Unavailable);
    EXPECT_FALSE(lock.failure().empty());
    // Nobody holds the lock, so there is no one to wait for: the call fails without reporting a
    // holder.
    EXPECT_FALSE(waited);
}

} // namespace
} // namespace fv
