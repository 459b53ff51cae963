// A process killed at any moment of saving the catalogue leaves the databases whole: each holds the old
// list or the new one, never a part of either.

#include "CatalogueFixture.h"
#include "store/CatalogueStorage.h"
#include "text/CodePages.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace fv;
using Clock = std::chrono::steady_clock;

constexpr int kChannels = 1000;
constexpr int kGroups = 20;
constexpr int kKills = 40;

// A catalogue of kChannels channels in kGroups groups whose every text carries the tag, so that two
// catalogues differ in every record.
void FillCatalogue(ChannelCatalogue& catalogue, std::u16string_view tag) {
    for (int group = 0; group < kGroups; ++group)
        catalogue.groups.push_back(
            {group + 1, std::u16string(tag) + u" группа " + utf8Decode(std::to_string(group))});
    for (int index = 0; index < kChannels; ++index) {
        ChannelRecord channel;
        InitChannelRecord(channel);
        const std::u16string number = utf8Decode(std::to_string(index));
        channel.groupId = index % (kGroups + 1);
        channel.title = std::u16string(tag) + u" канал " + number;
        channel.folderName = u"channel" + utf8Decode(std::to_string(index + 1));
        channel.url = u"http://example.com/" + std::u16string(tag) + u"/" + number + u"?a=1&b=2";
        channel.refreshInterval = index % 500;
        catalogue.channels.push_back(std::move(channel));
    }
}

class CatalogueCrashTest : public CatalogueFixture {
  protected:
    bool save(const ChannelCatalogue& saved) { return SaveGroups(saved) && SaveChannels(saved); }

    // Saves the two catalogues in turn, new first, until killed.
    [[noreturn]] void saveForever() {
        for (;;) {
            save(newer);
            save(older);
        }
    }

    ChannelCatalogue older{settings};
    ChannelCatalogue newer{settings};
};

TEST_F(CatalogueCrashTest, AKilledSaveLeavesTheOldOrTheNewCatalogueWhole) {
    FillCatalogue(older, u"old");
    FillCatalogue(newer, u"new");
    // The time of one save of both databases sets the range of the kill moments.
    const auto start = Clock::now();
    ASSERT_TRUE(save(older));
    const auto saveTime = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);

    std::mt19937 random(20240305);
    std::uniform_int_distribution<long long> moment(0, 3 * saveTime.count());
    int sawOlder = 0;
    int sawNewer = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            saveForever();
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        std::vector<ChannelRecord> channels;
        std::vector<GroupRecord> groups;
        ASSERT_TRUE(LoadChannelRecords(channels)) << "after kill " << kill;
        ASSERT_TRUE(LoadGroupRecords(groups)) << "after kill " << kill;
        const bool channelsOlder = channels == older.channels;
        ASSERT_TRUE(channelsOlder || channels == newer.channels)
            << "after kill " << kill << ": " << channels.size() << " channels, neither list whole";
        ASSERT_TRUE(groups == older.groups || groups == newer.groups) << "after kill " << kill;
        ++(channelsOlder ? sawOlder : sawNewer);
    }
    EXPECT_TRUE(messages().empty());
    // Kills landed both before and after a save of the new catalogue completed.
    EXPECT_GT(sawNewer, 0);
    RecordProperty("kills_after_new_catalogue", sawNewer);
    RecordProperty("kills_with_old_catalogue", sawOlder);
}

} // namespace
