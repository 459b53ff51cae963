// Several programs on one device root: a catalogue that cannot be read stops every command, one writer
// at a time changes the root, and readers go on meanwhile.

#include "RefreshFeedSite.h"
#include "CliProcess.h"
#include "DeviceRootLock.h"

#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sqlite3.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Every file under folder with its bytes, the writer's lock file aside (its content is a holder's name).
std::map<fs::path, std::string> FilesUnder(const fs::path& folder) {
    std::map<fs::path, std::string> files;
    // Folders are kept as "/" entries, so a channel folder that appears or vanishes makes two
    // snapshots differ even when it holds no file.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().filename() == "writer.lock")
            continue;
        files[fs::relative(entry.path(), folder)] = entry.is_regular_file() ? ReadFileBytes(entry.path()) : "/";
    }
    return files;
}

class DeviceRootSafetyTest : public testing::Test {
  protected:
    // Returns while the program may still be running. Processes that overlap need different names,
    // or they would truncate and overwrite each other's captured output.
    CliProcess start(std::vector<std::string> args, const std::string& name = "cli") {
        args.push_back("--root");
        args.push_back(root.string());
        return CliProcess(std::move(args), dir.path(), name);
    }
    RunResult run(std::vector<std::string> args) { return start(std::move(args)).wait(); }
    // A failing exit code is reported but does not end the test, and the output is returned all
    // the same.
    std::string output(std::vector<std::string> args) {
        const RunResult result = run(std::move(args));
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return result.out;
    }
    // Starts every command at once and gives their results in the same order.
    std::vector<RunResult> runAtOnce(const std::vector<std::vector<std::string>>& commands) {
        // The processes are moved when the vector grows. A moved-from CliProcess has pid -1, so
        // its destructor does not wait, and the commands really overlap: the first wait comes only
        // after the last start.
        std::vector<CliProcess> processes;
        for (std::size_t i = 0; i < commands.size(); ++i)
            processes.push_back(start(commands[i], "cli" + std::to_string(i)));
        std::vector<RunResult> results;
        for (CliProcess& process : processes)
            results.push_back(process.wait());
        return results;
    }

    fs::path channelFolder(const std::string& name) const {
        return root / "Program Files" / "Lumvaleworks" / "feedVolta" / "Channels" / name;
    }
    // Addresses go into the XML unescaped, so they must not contain an ampersand, a quote or an
    // angle bracket. The file lies in dir, outside root, and so does not alter the snapshots.
    fs::path opmlList(const std::string& name, const std::vector<std::string>& addresses) const {
        std::string document = "<?xml version=\"1.0\"?>\n<opml version=\"1.0\"><body>\n";
        for (const std::string& address : addresses)
            document += "<outline text=\"" + address + "\" type=\"rss\" xmlUrl=\"" + address + "\"/>\n";
        const fs::path file = dir / (name + ".opml");
        WriteFileBytes(file, document + "</body></opml>\n");
        return file;
    }

    TempDir dir;
    const fs::path root = dir / "device";
};

// Empty and Missing: the store lost beside the channel folders it had.
enum class StoreFailure { Locked, Damaged, Unreadable, Empty, Missing };

class UnreadableCatalogue : public DeviceRootSafetyTest, public testing::WithParamInterface<StoreFailure> {};

// Builds a root with two channels and a channel folder, spoils the store in the way the parameter
// names, then runs reading and writing commands together. Each must exit with 2, print nothing on
// stdout and leave the root as the snapshot has it.
TEST_P(UnreadableCatalogue, StopsEveryCommandAndChangesNothing) {
    output({"add", "http://example.com/a", "--group", "G", "--no-refresh"});
    output({"add", "http://example.com/b", "--no-refresh"});
    fs::create_directories(channelFolder("channel1"));
    // The length is given because a string built from the literal alone would end at its first
    // zero byte and be empty.
    WriteFileBytes(channelFolder("channel1") / "items_info.dt", std::string("\0\0\0\0", 4));
    const fs::path list = opmlList("list", {"http://example.com/c"});
    const fs::path store = root / "objectstore.db";

    if (GetParam() == StoreFailure::Damaged)
        WriteFileBytes(store, std::string(8192, '\x5a'));
    if (GetParam() == StoreFailure::Unreadable) {
        // A folder under the store's name cannot be opened as a database whoever runs the test;
        // taking away read permission would not stop a superuser.
        fs::remove(store);
        fs::create_directory(store);
    }
    // The log and shared-memory files go as well, so that nothing of the old store is left beside
    // it. Missing stops there, while Empty puts a file of zero bytes in its place.
    if (GetParam() == StoreFailure::Empty || GetParam() == StoreFailure::Missing) {
        for (const char* suffix : {"", "-wal", "-shm"})
            fs::remove(store.string() + suffix);
        if (GetParam() == StoreFailure::Empty)
            WriteFileBytes(store, "");
    }
    // Taken before the store is locked: closing any descriptor of the file would end this process's lock.
    const auto before = FilesUnder(root);
    sqlite3* holder = nullptr;
    if (GetParam() == StoreFailure::Locked) {
        // Another program keeps the store locked for itself.
        ASSERT_EQ(sqlite3_open(store.c_str(), &holder), SQLITE_OK);
        // BEGIN EXCLUSIVE takes the lock at once, without waiting for a first write. In SQLite's
        // WAL mode it would still let readers in, which the exclusive locking mode prevents.
        ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }

    const std::vector<std::vector<std::string>> commands = {
        {"list"},
        {"groups"},
        {"add", "http://example.com/new", "--no-refresh"},
        {"add", "http://example.com/new", "--group", "New"},
        {"import", list.string()},
        {"export", (dir / "out.opml").string()},
        {"rename-channel", "0", "x"},
        {"delete-channel", "0"},
        {"mark", "--all", "read"},
        {"refresh"},
    };
    const std::vector<RunResult> results = runAtOnce(commands);
    for (std::size_t i = 0; i < commands.size(); ++i) {
        EXPECT_EQ(results[i].exitCode, 2) << commands[i][0] << ": " << results[i].err;
        EXPECT_EQ(results[i].out, "") << commands[i][0];
        // Writers meeting a locked store wait for it one after another: those queued behind the first
        // give up waiting for the root instead.
        const bool queued = GetParam() == StoreFailure::Locked && Contains(results[i].err, "nothing was changed, try again");
        // The message about the root is accepted only in the Locked case. With the other failures
        // each command has to name the store itself.
        EXPECT_TRUE(queued || Contains(results[i].err, "cannot read the catalogue in " + store.string()))
            << commands[i][0] << ": " << results[i].err;
    }
    // The lock has to go before the next snapshot, which reads the store's bytes, and before the
    // list below. The transaction wrote nothing, so the rollback leaves the store as it was.
    if (holder != nullptr) {
        sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(holder);
    }
    EXPECT_EQ(FilesUnder(root), before);
    EXPECT_FALSE(fs::exists(dir / "out.opml"));
    // Only the Locked case still has a whole store to list. Position 0 means that the output
    // begins with channel 0 in group G, so the rename and the delete did not reach it.
    if (holder != nullptr) {
        EXPECT_EQ(output({"list"}).find("0\tG\thttp://example.com/a\t"), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Failures, UnreadableCatalogue,
                         testing::Values(StoreFailure::Locked, StoreFailure::Damaged, StoreFailure::Unreadable,
                                         StoreFailure::Empty, StoreFailure::Missing));

// This test process plays the other program by taking the root's lock itself. Eight changing and
// five reading commands then run at once: the changing ones must exit with 2, the reading ones
// with 0, and the root must stay as it was.
TEST_F(DeviceRootSafetyTest, WhileAnotherProgramHoldsTheRootChangesAreRefusedAndReadingGoesOn) {
    output({"add", "http://example.com/a", "--no-refresh"});
    fs::create_directories(channelFolder("channel1"));
    WriteFileBytes(channelFolder("channel1") / "items_info.dt", std::string("\0\0\0\0", 4));
    const fs::path list = opmlList("list", {"http://example.com/c"});
    const std::string listed = output({"list"});

    fv::DeviceRootLock window("feedVolta window", root);
    ASSERT_TRUE(window.TryAcquire());
    // Taken with the lock already held, so whatever acquiring it may leave in the root is part of
    // both snapshots.
    const auto before = FilesUnder(root);
    const std::vector<std::vector<std::string>> changing = {
        {"add", "http://example.com/b", "--no-refresh"},
        {"import", list.string()},
        {"rename-channel", "0", "x"},
        {"add-group", "G"},
        {"sort", "name"},
        {"set", "text_size", "4"},
        {"mark", "0", "read"},
        {"refresh"},
    };
    const std::vector<std::vector<std::string>> reading = {
        {"list"}, {"groups"}, {"settings"}, {"items", "0"}, {"export", (dir / "out.opml").string()},
    };
    std::vector<std::vector<std::string>> commands = changing;
    commands.insert(commands.end(), reading.begin(), reading.end());
    const std::vector<RunResult> results = runAtOnce(commands);

    // The lock was taken by this process, so the name given to DeviceRootLock and getpid() are
    // what the refused commands must report.
    const std::string holder = "another feedVolta program (feedVolta window, process " + std::to_string(getpid()) + ")";
    for (std::size_t i = 0; i < changing.size(); ++i) {
        EXPECT_EQ(results[i].exitCode, 2) << changing[i][0];
        // Two messages are expected from each refused command: first that it waits for the holder,
        // then that it gives up because the holder is changing this root.
        EXPECT_TRUE(Contains(results[i].err, "feedVoltaCli: waiting for " + holder)) << results[i].err;
        EXPECT_TRUE(Contains(results[i].err, "feedVoltaCli: " + holder + " is changing " + root.string()))
            << results[i].err;
    }
    for (std::size_t i = changing.size(); i < commands.size(); ++i)
        EXPECT_EQ(results[i].exitCode, 0) << commands[i][0] << ": " << results[i].err;
    // The results keep the order of the commands, and the reading ones follow the eight changing
    // ones, so this is index 8, the list command. It must print just what it printed before the
    // lock was taken.
    EXPECT_EQ(results[changing.size()].out, listed);
    EXPECT_EQ(FilesUnder(root), before);

    // Once the lock is released the add that was refused above succeeds, so the lock was what
    // stopped it.
    window.Release();
    output({"add", "http://example.com/b", "--no-refresh"});
}

// Which writers get through depends on timing, so the test does not fix the winners. It ties each
// exit code to the final lists: 0 means that the command's marks are all there, 2 that none of
// them is.
TEST_F(DeviceRootSafetyTest, WritersAtOnceKeepEveryChangeOrAreRefused) {
    output({"add", "http://example.com/marked", "--no-refresh"});
    fs::create_directories(channelFolder("channel1"));
    WriteFileBytes(channelFolder("channel1") / "items_info.dt", std::string("\0\0\0\0", 4));
    const std::vector<std::vector<std::string>> commands = {
        {"add", "http://example.com/a", "--no-refresh"},
        {"add", "http://example.com/b", "--group", "G", "--no-refresh"},
        {"add", "http://example.com/c", "--no-refresh"},
        {"import", opmlList("one", {"http://example.com/i1", "http://example.com/i2"}).string()},
        {"import", opmlList("two", {"http://example.com/j1", "http://example.com/j2"}).string()},
        {"add-group", "H"},
        {"mark", "0", "read"},
        {"mark", "0", "unread"},
    };
    // What each command leaves in the channel and group lists.
    const std::vector<std::vector<std::string>> marks = {
        {"http://example.com/a"}, {"http://example.com/b", "\tG\n"}, {"http://example.com/c"},
        {"http://example.com/i1", "http://example.com/i2"}, {"http://example.com/j1", "http://example.com/j2"},
        {"\tH\n"}, {}, {}};
    // The two mark commands have empty entries in marks, as they add no channel or group; for them
    // only the exit code and the message count.
    const std::vector<RunResult> results = runAtOnce(commands);
    const std::string state = output({"list"}) + output({"groups"});

    for (std::size_t i = 0; i < commands.size(); ++i) {
        if (results[i].exitCode == 0) {
            for (const std::string& mark : marks[i])
                EXPECT_TRUE(Contains(state, mark)) << commands[i][0] << " lost " << mark << "\n" << state;
        } else {
            EXPECT_EQ(results[i].exitCode, 2);
            EXPECT_TRUE(Contains(results[i].err, "nothing was changed, try again")) << results[i].err;
            for (const std::string& mark : marks[i])
                EXPECT_FALSE(Contains(state, mark)) << commands[i][0];
        }
    }
    // Every channel has a folder name of its own.
    std::set<std::string> folders;
    std::size_t channels = 0;
    // Each round cuts out the text between the tab before "channel" and the next tab. In
    // "x\tchannel1\ty" the tab is at 1, at becomes 2 and the next tab is at 10, giving the 8
    // characters of channel1. The search goes on from at, past the tab already found, so no name
    // is counted twice.
    for (std::size_t start = 0; start < state.size() && Contains(state.substr(start), "\tchannel"); ++channels) {
        const std::size_t at = state.find("\tchannel", start) + 1;
        folders.insert(state.substr(at, state.find('\t', at) - at));
        start = at;
    }
    // The set drops repeated names, so two channels sharing a folder would make it smaller than
    // the count.
    EXPECT_EQ(folders.size(), channels);
}

// Holds a refresh in the middle of its download, starts two more writers, then lets the refresh
// finish. All three must succeed, and the channel list and settings must show the work of each.
TEST_F(DeviceRootSafetyTest, ChangesMadeWhileARefreshRunsAreKept) {
    FeedSite site;
    site.serve("/slow", RssDocument("Slow news", {{"I1"}}));
    Gate arrived;
    Gate release;
    // The handler reports that the request came in and then blocks, so the refresh cannot finish
    // before release is opened.
    site.onRequest("/slow", [&] {
        arrived.open();
        release.wait();
    });
    const std::u16string url = site.url("/slow");
    // Copies the UTF-16 address unit by unit, which is right only while it is plain ASCII.
    output({"add", std::string(url.begin(), url.end()), "--no-refresh"});

    CliProcess refresh = start({"refresh"}, "refresh");
    // Without this wait the add or the set could reach the root before the refresh and have
    // nothing to wait for.
    arrived.wait();
    CliProcess add = start({"add", "http://example.com/added", "--no-refresh"}, "add");
    CliProcess set = start({"set", "text_size", "4"}, "set");
    // Both wait for the refresh, which then ends.
    for (int tries = 0; tries < 200; ++tries) {
        if (Contains(add.errors(), "waiting") && Contains(set.errors(), "waiting"))
            break;
        std::this_thread::sleep_for(10ms);
    }
    release.open();
    const RunResult refreshed = refresh.wait();
    const RunResult added = add.wait();
    const RunResult setting = set.wait();

    EXPECT_EQ(refreshed.exitCode, 0) << refreshed.err;
    EXPECT_EQ(added.exitCode, 0) << added.err;
    EXPECT_TRUE(Contains(added.err, "waiting for another feedVolta program (feedVoltaCli refresh, process"))
        << added.err;
    EXPECT_EQ(setting.exitCode, 0) << setting.err;
    const std::string list = output({"list"});
    // The channel was added without a refresh, so its title can only come from the held document.
    // The added channel at index 1 shows that neither writer overwrote the other's list.
    EXPECT_TRUE(Contains(list, "0\t\tSlow news\t")) << list;
    EXPECT_TRUE(Contains(list, "1\t\thttp://example.com/added\t")) << list;
    EXPECT_TRUE(Contains(output({"settings"}), "text_size 4\n"));
}

} // namespace
