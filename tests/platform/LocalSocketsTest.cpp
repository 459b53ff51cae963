// The programs' Unix sockets: the folder they live in, and that a program speaks to and serves only
// programs of its own user.

#include "ForeignListener.h"
#include "ScopedVariable.h"
#include "TempDir.h"
#include "ipc/LocalSocketLine.h"
#include "ipc/LocalSocketListener.h"
#include "ipc/SocketFolder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// lstat does not follow a link, so a symbolic link reports its own type and mode rather than its
// target's. A path that can't be read gives 0, which no existing file has, since st_mode also
// holds the file type.
mode_t ModeOf(const fs::path& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 ? status.st_mode : 0;
}

// Each case builds three fresh folders and points the environment variables at them, then compares
// the returned path, the folder's mode and what went to standard error. The cases together fix the
// order of choice: the session's folder, then the user's own name in the temporary folder, then
// the same name in the cache folder.
TEST(LocalSocketFolder, IsTheSessionsFolderOrAPrivateOneOfTheUserAndPassesOverOthers) {
    // The user id in the name keeps the folders of two users apart in a shared temporary folder.
    // The same name is expected under the cache folder.
    const std::string own = "feedVolta-" + std::to_string(geteuid());
    enum class Expected { Runtime, Temporary, Cache };
    struct Case {
        const char* name;
        bool runtimeSet;
        mode_t runtimeMode;
        bool runtimeForeign;
        // What is already in the temporary folder under the programs' own name.
        enum class Found { Nothing, PrivateFolder, OpenFolder, ForeignFolder, Link } found;
        Expected expected;
        bool reported;
    };
    using Found = Case::Found;
    const Case cases[] = {
        {"the session's folder", true, 0700, false, Found::Nothing, Expected::Runtime, false},
        {"a session folder others may write in", true, 0777, false, Found::Nothing, Expected::Temporary, true},
        {"a session folder of another user", true, 0700, true, Found::Nothing, Expected::Temporary, true},
        {"no session folder", false, 0, false, Found::Nothing, Expected::Temporary, false},
        {"the own folder made before", false, 0, false, Found::PrivateFolder, Expected::Temporary, false},
        {"an own folder open to others", false, 0, false, Found::OpenFolder, Expected::Cache, true},
        {"a folder of another user at the own name", false, 0, false, Found::ForeignFolder, Expected::Cache, true},
        {"a link at the own name", false, 0, false, Found::Link, Expected::Cache, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Giving a folder to another user needs root. Without it just these cases are left out,
        // and the others still run.
        if ((c.runtimeForeign || c.found == Found::ForeignFolder) && !RunningAsRoot())
            continue;
        TempDir runtime;
        TempDir temporary;
        TempDir cache;
        // chmod sets the mode exactly; a mode given at creation would be narrowed by the umask,
        // and 0777 could not be relied on.
        chmod(runtime.path().c_str(), c.runtimeMode);
        if (c.runtimeForeign) {
            ASSERT_EQ(chown(runtime.path().c_str(), kNobody, kNobody), 0);
        }
        const fs::path ownTemporary = temporary / own;
        switch (c.found) {
        case Found::Nothing:
            break;
        case Found::PrivateFolder:
        case Found::OpenFolder:
        case Found::ForeignFolder:
            fs::create_directory(ownTemporary);
            // A foreign folder gets 0700 like a private one, so its owner is the one thing that
            // can rule it out.
            chmod(ownTemporary.c_str(), c.found == Found::OpenFolder ? 0755 : 0700);
            if (c.found == Found::ForeignFolder) {
                ASSERT_EQ(chown(ownTemporary.c_str(), kNobody, kNobody), 0);
            }
            break;
        case Found::Link:
            // The link's target is a private folder of this user. A check that followed the link
            // would accept it, so this case fails unless the link itself is noticed.
            fs::create_directory(temporary / "elsewhere");
            chmod((temporary / "elsewhere").c_str(), 0700);
            fs::create_directory_symlink(temporary / "elsewhere", ownTemporary);
            break;
        }
        ScopedVariable runtimeVariable("XDG_RUNTIME_DIR", c.runtimeSet ? runtime.path().c_str() : nullptr);
        ScopedVariable temporaryVariable("TMPDIR", temporary.path().c_str());
        ScopedVariable cacheVariable("XDG_CACHE_HOME", cache.path().c_str());

        testing::internal::CaptureStderr();
        const fs::path folder = fv::LocalSocketFolder();
        const std::string reported = testing::internal::GetCapturedStderr();
        const fs::path expected = c.expected == Expected::Runtime     ? runtime.path()
                                  : c.expected == Expected::Temporary ? ownTemporary
                                                                      : cache / own;
        EXPECT_EQ(folder, expected);
        // The runtime folder's mode was set by the case itself. For the other two, 07777 also
        // takes in the setuid, setgid and sticky bits, so the folder must be exactly 0700 whether
        // it was found or newly made.
        if (c.expected != Expected::Runtime) {
            EXPECT_EQ(ModeOf(folder) & 07777, 0700u);
        }
        // A candidate that exists but doesn't qualify must be named on standard error. An unset
        // XDG_RUNTIME_DIR is ordinary and must stay silent, as in "no session folder".
        EXPECT_EQ(reported.find("is passed over") != std::string::npos, c.reported) << reported;
        EXPECT_EQ(fv::DeviceSocketPath("feedVoltaNotify").parent_path(), expected);
    }
}

// A folder in which nobody may make a socket and root may reach every one.
class ForeignSocketTest : public ::testing::Test {
  protected:
    // A skip in SetUp keeps the test body from running. Mode 0755 lets the user nobody pass
    // through the folder to a socket, while creating files in it stays with the owner.
    void SetUp() override {
        if (!RunningAsRoot())
            GTEST_SKIP() << "a second user needs root";
        chmod(folder_.path().c_str(), 0755);
    }
    TempDir folder_;
};

// Ownership is tested from both sides, as either the socket file or the process behind it may
// belong to someone else. Both must end in the same refusal.
TEST_F(ForeignSocketTest, AskingSpeaksOnlyToAProgramOfThisUser) {
    struct Case {
        const char* name;
        bool foreignFile;
    };
    for (const Case c : {Case{"the socket's file is another user's", true},
                         Case{"the listening program is another user's", false}}) {
        SCOPED_TRACE(c.name);
        // Each case has its own name, so the second listener never meets what the first one left
        // in the shared folder.
        const fs::path path = folder_ / (c.foreignFile ? "foreign-file" : "foreign-peer");
        ForeignListener listener(path, c.foreignFile);
        ASSERT_TRUE(listener.listening());
        testing::internal::CaptureStderr();
        EXPECT_FALSE(fv::AskLocalSocket(path, "word Refresh Timer", 2s));
        const std::string reported = testing::internal::GetCapturedStderr();
        EXPECT_NE(reported.find(path.string() + " belongs to the user id 65534 and is ignored"), std::string::npos)
            << reported;
        // The refusal has to come before the line is sent: a listener of another user must not
        // even see the request.
        EXPECT_EQ(listener.received(), "");
    }
}

// One listener goes through its whole life here: it replaces a stale file, refuses a foreign peer,
// takes one of its own user, and ends after its name has passed to another file. A second listener
// then shows the ordinary removal.
TEST_F(ForeignSocketTest, AListenerTakesConnectionsOfThisUserOnlyAndRemovesOnlyItsOwnSocket) {
    const fs::path path = folder_ / "endpoint";
    WriteFileBytes(path, "a file left at the socket's name");
    {
        fv::LocalSocketListener listener;
        std::string error;
        ASSERT_TRUE(listener.listen(path, error)) << error;
        EXPECT_EQ(ModeOf(path) & 0777, 0600u);
        // With 0600 the kernel would already turn nobody away at connect. Opening the file to
        // everyone lets the connection through, so that the refusal below has to come from accept
        // itself.
        chmod(path.c_str(), 0666);

        // A program of nobody connects and sends its line.
        const pid_t child = fork();
        if (child == 0) {
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // The zeroed address supplies the terminating null, which the copy leaves out.
            std::memcpy(address.sun_path, path.c_str(), path.string().size());
            // The group goes first, because after setuid the process has no right left to change
            // it. The 12 bytes are the whole line with its newline, so a short write counts as a
            // failure.
            const bool sent = setgid(kNobody) == 0 && setuid(kNobody) == 0 &&
                              connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                              write(fd, "command 112\n", 12) == 12;
            // _exit ends the child without running the test program's exit handlers or flushing
            // buffers copied from the parent.
            _exit(sent ? 0 : 1);
        }
        int status = 0;
        // The child can finish before accept is called, since the kernel queues its connection.
        // Its status must be 0 first, otherwise the -1 below could merely mean that nobody had
        // connected.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_EQ(WEXITSTATUS(status), 0);
        testing::internal::CaptureStderr();
        EXPECT_EQ(listener.accept(), -1);
        const std::string reported = testing::internal::GetCapturedStderr();
        EXPECT_NE(reported.find("the user id 65534 was refused"), std::string::npos) << reported;

        // A program of this user is taken.
        const int own = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.string().size());
        ASSERT_EQ(connect(own, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        const int taken = listener.accept();
        EXPECT_GE(taken, 0);
        close(taken);
        close(own);

        // Another program took the name over meanwhile: its socket stays when this listener ends.
        fs::rename(path, folder_ / "moved");
        WriteFileBytes(path, "another program's");
    }
    EXPECT_TRUE(fs::exists(path));
    EXPECT_TRUE(fs::exists(folder_ / "moved"));
    {
        // The file written above is still at the name, so this listen replaces it as well. With
        // nothing moved this time, the socket must go with the listener.
        fv::LocalSocketListener listener;
        std::string error;
        ASSERT_TRUE(listener.listen(path, error)) << error;
    }
    EXPECT_FALSE(fs::exists(path));
}

} // namespace
