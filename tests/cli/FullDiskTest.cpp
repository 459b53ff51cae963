// feedVoltaCli on a disk that fills up (a real small tmpfs): a channel whose document, new items or
// merge cannot be written keeps its list and read marks exactly, is named, the refresh exits 3 and the
// channel stays due; the reading commands go on working on the full disk.

#include "RefreshFeedSite.h"
#include "CliProcess.h"
#include "SmallDisk.h"
#include "store/ChannelRecords.h"
#include "text/CodePages.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A long way back, so that a refresh now is seen in the record.
fv::SystemTime LongAgo() {
    fv::SystemTime time;
    time.year = 2020;
    time.month = 1;
    time.dayOfWeek = 4; // a Thursday, as the stored time comes back
    time.day = 2;
    time.hour = 10;
    return time;
}

std::vector<Item> Items(const std::string& prefix, int count, std::size_t descriptionLength) {
    std::vector<Item> items;
    for (int i = count; i > 0; --i)
        items.push_back({prefix + std::to_string(i), std::string(descriptionLength, 'd')});
    return items;
}

class FullDiskTest : public testing::Test {
  protected:
    void SetUp() override {
        if (!disk.mounted())
            GTEST_SKIP() << disk.failure();
    }

    RunResult run(std::vector<std::string> args) {
        args.push_back("--root");
        args.push_back(root.string());
        return CliProcess(std::move(args), dir.path()).wait();
    }
    std::string output(std::vector<std::string> args) {
        const RunResult result = run(std::move(args));
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return result.out;
    }

    // The stored channel records, read (and written) as the programs do.
    std::vector<fv::ChannelRecord> records() {
        setenv("FEEDVOLTA_DEVICE_ROOT", root.c_str(), 1);
        std::vector<fv::ChannelRecord> channels;
        EXPECT_TRUE(fv::LoadChannelRecords(channels));
        unsetenv("FEEDVOLTA_DEVICE_ROOT");
        return channels;
    }
    void refreshedLongAgo() {
        std::vector<fv::ChannelRecord> channels = records();
        for (fv::ChannelRecord& channel : channels)
            channel.lastRefresh = LongAgo();
        setenv("FEEDVOLTA_DEVICE_ROOT", root.c_str(), 1);
        ASSERT_TRUE(fv::SaveChannelRecords(channels));
        unsetenv("FEEDVOLTA_DEVICE_ROOT");
    }

    fs::path channelFolder(int index) const {
        return root / "Program Files" / "Lumvaleworks" / "feedVolta" / "Channels" /
               ("channel" + std::to_string(index + 1));
    }
    std::string itemsInfo(int index) const { return ReadFileBytes(channelFolder(index) / "items_info.dt"); }
    bool leftoversIn(int index) const {
        return fs::exists(channelFolder(index) / "new_items.dt") ||
               fs::exists(channelFolder(index) / "~items_info.dt");
    }

    // The indexes of the channels named as failed on stderr.
    static std::set<int> FailedChannels(const std::string& err) {
        std::set<int> failed;
        std::istringstream lines(err);
        for (std::string line; std::getline(lines, line);) {
            const std::string prefix = "feedVoltaCli: channel ";
            if (line.starts_with(prefix))
                failed.insert(std::stoi(line.substr(prefix.size())));
        }
        return failed;
    }

    TempDir dir;
    SmallDisk disk{dir, 2 * 1024 * 1024};
    const fs::path root = disk.folder() / "device";
    FeedSite site;
};

TEST_F(FullDiskTest, ChannelsThatCouldNotBeWrittenKeepTheirReadItemsAndStayDue) {
    // Five channels of 30 read items whose feeds grow to 2,000 items (the merge of each mode on a full
    // disk: ItemMergeOnAFullDisk).
    for (const char* mode : {"1"}) {
        for (int k = 0; k < 5; ++k) {
            const std::string path = "/c" + std::to_string(k);
            site.serve(path, RssDocument("C" + std::to_string(k), Items(path + "-", 30, 200)));
            ASSERT_EQ(run({"add", fv::utf8Encode(site.url(path))}).exitCode, 0);
        }
        output({"set", "default_mode", mode});
        output({"mark", "--all", "read"});
        refreshedLongAgo();
        std::vector<std::string> before;
        for (int k = 0; k < 5; ++k) {
            before.push_back(itemsInfo(k));
            const std::string path = "/c" + std::to_string(k);
            site.serve(path, RssDocument("C" + std::to_string(k), Items(path + "-", 2000, 200)));
        }

        const RunResult refreshed = run({"refresh", "--force"});
        EXPECT_EQ(refreshed.exitCode, 3) << refreshed.err;
        const std::set<int> failed = FailedChannels(refreshed.err);
        EXPECT_FALSE(failed.empty()) << refreshed.err;
        EXPECT_TRUE(refreshed.err.find("No space left on device") != std::string::npos) << refreshed.err;

        const std::vector<fv::ChannelRecord> stored = records();
        ASSERT_EQ(stored.size(), 5u);
        for (int k = 0; k < 5; ++k) {
            EXPECT_FALSE(leftoversIn(k)) << k;
            if (failed.contains(k)) {
                EXPECT_EQ(itemsInfo(k), before[k]) << k;
                EXPECT_EQ(stored[k].lastRefresh, LongAgo()) << k;
            } else {
                EXPECT_NE(stored[k].lastRefresh, LongAgo()) << k;
            }
        }
    }
}

TEST_F(FullDiskTest, AMergeWithoutSpaceKeepsTheListAndTheChannelDue) {
    // 100 unread items with long descriptions: keeping them behind a new one needs their room again.
    site.serve("/feed", RssDocument("Feed", Items("old", 100, 2000)));
    ASSERT_EQ(run({"add", fv::utf8Encode(site.url("/feed"))}).exitCode, 0);
    output({"set", "default_mode", "2"});
    refreshedLongAgo();
    const std::string before = itemsInfo(0);
    site.serve("/feed", RssDocument("Feed", {{"new1"}}));
    disk.fill(before.size() / 2);

    const RunResult refreshed = run({"refresh", "--force"});
    EXPECT_EQ(refreshed.exitCode, 3) << refreshed.err;
    EXPECT_TRUE(refreshed.err.find("feedVoltaCli: channel 0 (" + fv::utf8Encode(site.url("/feed")) +
                                   "): cannot write items_info.dt: No space left on device") != std::string::npos)
        << refreshed.err;
    EXPECT_EQ(itemsInfo(0), before);
    EXPECT_FALSE(leftoversIn(0));
    EXPECT_EQ(records()[0].lastRefresh, LongAgo());

    // With room again the channel is refreshed as if nothing had happened.
    disk.empty();
    EXPECT_EQ(run({"refresh"}).exitCode, 0);
    const std::string items = output({"items", "0"});
    EXPECT_TRUE(items.starts_with("0\t\tnew1\t")) << items.substr(0, 200);
    EXPECT_NE(records()[0].lastRefresh, LongAgo());
}

TEST_F(FullDiskTest, ReadingCommandsWorkOnAFullDisk) {
    site.serve("/feed", RssDocument("Feed", Items("item", 3, 10)));
    ASSERT_EQ(run({"add", fv::utf8Encode(site.url("/feed")), "--group", "News"}).exitCode, 0);
    const std::vector<std::vector<std::string>> commands = {
        {"list"}, {"list", "--json"}, {"groups"}, {"items", "0"}, {"settings"}};
    std::vector<std::string> outputs;
    for (const auto& command : commands)
        outputs.push_back(output(command));

    disk.fill(0);
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const RunResult result = run(commands[i]);
        EXPECT_EQ(result.exitCode, 0) << commands[i][0] << ": " << result.err;
        EXPECT_EQ(result.out, outputs[i]) << commands[i][0];
    }
}

} // namespace
