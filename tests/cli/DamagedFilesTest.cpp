// Damaged files of the device root: setting.conf and registry.db stop every command that would change
// the root, are never written over, and reading goes on with the defaults after a warning.

#include "CliProcess.h"

#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Breaks one file at a time in a freshly built device root and checks how feedVoltaCli answers.
// FilesOf maps each relative path to the file's bytes, or to "/" for a folder; the test compares a
// snapshot taken after the damage with one taken once the changing commands have run. The
// fixture's run waits for the program to end, so the commands follow one another. The writer's
// lock file stays out of the snapshot, so taking the lock does not count as a change.
std::map<fs::path, std::string> FilesOf(const fs::path& folder) {
    std::map<fs::path, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().filename() != "writer.lock")
            files[fs::relative(entry.path(), folder)] = entry.is_regular_file() ? ReadFileBytes(entry.path()) : "/";
    }
    return files;
}

class DamagedFilesTest : public testing::Test {
  protected:
    RunResult run(std::vector<std::string> args) {
        args.push_back("--root");
        args.push_back(root.string());
        // The captured stdout and stderr go to dir, beside root and not inside it, so they never
        // show up in a snapshot of root.
        return CliProcess(std::move(args), dir.path()).wait();
    }

    TempDir dir;
    const fs::path root = dir / "device";
    const fs::path settingsFile = root / "Program Files" / "Lumvaleworks" / "feedVolta" / "setting.conf";
    const fs::path registryFile = root / "registry.db";
};

TEST_F(DamagedFilesTest, ADamagedFileStopsEveryChangeAndReadingGoesOnWithTheDefaults) {
    std::string noise(516, '\0');
    std::uint32_t state = 77;
    // A fixed seed gives the same noise on each run. The first step from 77 leaves 3366307586 in
    // 32 bits; shifted right by 16 that is 51365, whose low byte is 0xA5.
    for (char& byte : noise) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 16);
    }
    const struct {
        const char* name;
        fs::path file;
        std::string bytes;
        std::string damage;
    } cases[] = {
        {"short settings", settingsFile, "", "(it is 200 bytes long, not 516)"},
        {"noise settings", settingsFile, noise, "("},
        {"noise registry", registryFile, std::string(4096, '\x5a'), "(file is not a database)"},
        {"empty registry", registryFile, "", "(it is empty)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root);
        ASSERT_EQ(run({"add", "http://example.com/a", "--no-refresh"}).exitCode, 0);
        ASSERT_EQ(run({"set", "use_proxy", "1"}).exitCode, 0);
        const std::string whole = ReadFileBytes(settingsFile);
        // Empty bytes mean two things: for setting.conf the first 200 bytes of the valid file just
        // written, for registry.db a file of no bytes at all.
        const std::string bytes = c.file == settingsFile && c.bytes.empty() ? whole.substr(0, 200) : c.bytes;
        // SQLite could bring back good pages from a write-ahead log left beside the database.
        // Beside setting.conf there is nothing to remove, which fs::remove accepts.
        for (const char* suffix : {"-wal", "-shm"})
            fs::remove(c.file.string() + suffix);
        WriteFileBytes(c.file, bytes);
        // An empty file that has stood so for a while, not one that a program is creating.
        fs::last_write_time(c.file, fs::file_time_type::clock::now() - std::chrono::hours(1));
        const auto before = FilesOf(root);

        for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
                 {"set", "default_mode", "2"}, {"add-group", "G"}, {"rename-channel", "0", "x"}, {"mark", "0", "read"}}) {
            const RunResult result = run(command);
            EXPECT_EQ(result.exitCode, 2) << command[0];
            EXPECT_TRUE(Contains(result.err, c.file.string() + " is damaged ")) << result.err;
            EXPECT_TRUE(Contains(result.err, c.damage)) << result.err;
            EXPECT_TRUE(Contains(result.err, "nothing was changed")) << result.err;
        }
        EXPECT_EQ(FilesOf(root), before);

        for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{{"list"}, {"settings"}}) {
            const RunResult result = run(command);
            EXPECT_EQ(result.exitCode, 0) << command[0] << ": " << result.err;
            EXPECT_TRUE(Contains(result.err, c.file.string() + " is damaged ")) << result.err;
        }
        // The settings shown are the defaults, not the damaged file's.
        if (c.file == settingsFile) {
            // The undamaged file had use_proxy set to 1, so a 0 here cannot have come from it.
            EXPECT_TRUE(Contains(run({"settings"}).out, "use_proxy 0\n"));
        }
    }
}

} // namespace
