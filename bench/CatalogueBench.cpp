// The catalogue at a large size: 10,000 channels in 100 groups saved to and loaded from the catalogue
// databases, and the name sort over them. Runs on a device root of its own under the temporary folder.
#include "store/AppSettings.h"
#include "store/Catalogue.h"
#include "store/CatalogueItems.h"
#include "store/CatalogueOrder.h"
#include "store/CatalogueStorage.h"
#include "store/StorageLocation.h"
#include "text/CodePages.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

// Each benchmark works on one shared catalogue that is built in memory and saved once, on the
// first call of Stored(), before that benchmark's timed loop begins. The saves write it over the
// store on disk, the load reads that store into a new object, and the sort reorders the shared
// channels in memory. Because the state is shared, a benchmark that sorts must restore the custom
// order before it returns.
constexpr int kChannels = 10'000;
constexpr int kGroups = 100;

// Words to build titles from: Latin and Cyrillic, in mixed case, so that the sort compares real texts.
constexpr const char16_t* kWords[] = {u"News",  u"daily",   u"Tech",   u"world", u"Новости", u"спорт",
                                      u"Blog",  u"science", u"Музыка", u"photo", u"Погода",  u"review",
                                      u"Radio", u"podcast", u"кино",   u"Games", u"travel",  u"Auto"};

// A device root with the catalogue stored in it, made once for all benchmarks and removed at exit.
struct StoredCatalogue {
    StoredCatalogue() {
        root = std::filesystem::temp_directory_path() / ("fv-catalogue-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(root);
        // Must come before the first call into the store, so that paths resolve under the
        // temporary root.
        setenv("FEEDVOLTA_DEVICE_ROOT", root.c_str(), 1);
        fv::SetDefaultSettings(settings);

        // The fixed seed gives the same titles in every run, so timings stay comparable.
        std::mt19937 random(1409);
        std::uniform_int_distribution<std::size_t> word(0, std::size(kWords) - 1);
        for (int group = 0; group < kGroups; ++group)
            catalogue.groups.push_back({group + 1, std::u16string(kWords[word(random)]) + u" " +
                                                       fv::utf8Decode(std::to_string(group))});
        const std::u16string contentLocation = fv::GetContentLocation();
        for (int index = 0; index < kChannels; ++index) {
            fv::ChannelRecord channel;
            fv::InitChannelRecord(channel);
            const std::u16string number = fv::utf8Decode(std::to_string(index + 1));
            // Group ids run from 1 to 100 and 0 means no group: index 0 gives 0, index 100 gives
            // group 100, index 101 gives 0 again. Each group ends up with 99 channels, and 100
            // channels have none.
            channel.groupId = index % (kGroups + 1); // every 101st channel belongs to no group
            channel.title =
                std::u16string(kWords[word(random)]) + u" " + kWords[word(random)] + u" " + number;
            channel.folderName = u"channel" + number;
            channel.url = u"http://feeds.example.com/" + number + u"/rss.xml?format=full&lang=ru";
            channel.lastRefresh = {2024, 3, 2, 5, 10, 20, 30, 0};
            channel.allRead = index % 3 == 0;
            if (index % 100 == 0) {
                channel.user = u"reader";
                channel.password = u"secret" + number;
            }
            // Half of the channels have items; the others count as never refreshed when loaded.
            if (index % 2 == 0) {
                const std::filesystem::path items = fv::ChannelItemsPath(contentLocation, channel.folderName);
                std::filesystem::create_directories(items.parent_path());
                // Four zero bytes are an item count of 0 with no items after it. The explicit
                // length is needed because the text would otherwise end at its first zero byte.
                std::ofstream(items, std::ios::binary).write("\0\0\0\0", 4);
            }
            catalogue.channels.push_back(std::move(channel));
        }
        if (!fv::SaveGroups(catalogue) || !fv::SaveChannels(catalogue))
            std::abort();
    }
    // Takes an error code because an exception leaving a destructor would end the program.
    ~StoredCatalogue() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    std::filesystem::path root;
    // Stays above catalogue: members are constructed in declaration order, and catalogue is
    // constructed from settings.
    fv::AppSettings settings;
    fv::ChannelCatalogue catalogue{settings};
};

StoredCatalogue& Stored() {
    static StoredCatalogue stored;
    return stored;
}

void CountChannels(benchmark::State& state) {
    // Makes the reported rate channels per second: 10 iterations count as 100,000 items.
    state.SetItemsProcessed(state.iterations() * kChannels);
    state.counters["channels"] = kChannels;
    state.counters["groups"] = kGroups;
}

void BM_SaveCatalogue(benchmark::State& state) {
    StoredCatalogue& stored = Stored();
    for (auto _ : state) {
        if (!fv::SaveGroups(stored.catalogue) || !fv::SaveChannels(stored.catalogue))
            state.SkipWithError("save failed");
    }
    CountChannels(state);
    state.counters["store_bytes"] =
        static_cast<double>(std::filesystem::file_size(stored.root / "objectstore.db"));
}

void BM_LoadCatalogue(benchmark::State& state) {
    StoredCatalogue& stored = Stored();
    for (auto _ : state) {
        // The loaded catalogue is released at the end of each pass, inside the timed part.
        const auto loaded = fv::CreateCatalogue(stored.settings);
        if (loaded->channels.size() != kChannels)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(loaded->channels.data());
    }
    CountChannels(state);
}

void BM_NameSort(benchmark::State& state) {
    StoredCatalogue& stored = Stored();
    for (auto _ : state) {
        fv::ApplyNameOrder(stored.catalogue);
        state.PauseTiming();
        // Without this the next pass would sort channels already in name order. The timer is
        // paused so that only the sort counts.
        fv::RestoreCustomOrder(stored.catalogue);
        state.ResumeTiming();
    }
    CountChannels(state);
}

void BM_SaveInNameOrder(benchmark::State& state) {
    StoredCatalogue& stored = Stored();
    // Sorted once outside the loop, so only the saving is timed; groups are not saved here, unlike
    // in BM_SaveCatalogue.
    fv::ApplyNameOrder(stored.catalogue);
    for (auto _ : state) {
        if (!fv::SaveChannels(stored.catalogue))
            state.SkipWithError("save failed");
    }
    // Restores only the shared catalogue in memory; the store keeps what the last save wrote.
    fv::RestoreCustomOrder(stored.catalogue);
    CountChannels(state);
}

} // namespace

BENCHMARK(BM_SaveCatalogue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadCatalogue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NameSort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveInNameOrder)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
