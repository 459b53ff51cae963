// The search at a large size: 1,000 channels of 100 items (100,000 items) on a device root of its own under
// the temporary folder. Reports the making of the index from the item files, the sizes of the item files
// and of the index, and the time of queries (each one also checks every channel's stamp, as every search
// does).
#include "store/CatalogueItems.h"
#include "store/ItemFileFormat.h"
#include "store/ItemFiles.h"
#include "store/SearchIndex.h"
#include "store/SearchIndexFile.h"
#include "store/StorageLocation.h"
#include "text/CodePages.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

namespace {

constexpr int kChannels = 1'000;
constexpr int kItems = 100;

// The words of the refresh benchmark's feeds, and rarer ones that a few items each hold.
constexpr const char* kWords[] = {"river",   "harbour", "signal",  "market",  "quiet",   "engine",
                                  "winter",  "garden",  "copper",  "lantern", "orbit",   "meadow",
                                  "archive", "canyon",  "ember",   "forest",  "glacier", "horizon",
                                  "island",  "journey", "kestrel", "ledger",  "marble",  "nectar"};

std::string Sentence(std::mt19937& random, int words) {
    std::uniform_int_distribution<std::size_t> word(0, std::size(kWords) - 1);
    std::string text;
    for (int i = 0; i < words; ++i)
        text += (i > 0 ? " " : "") + std::string(kWords[word(random)]);
    return text;
}

std::string Record(std::mt19937& random, int channel, int item) {
    using namespace fv::itemfile;
    const std::string number = std::to_string(channel) + "/" + std::to_string(item);
    // A rare word: each of 1,000 appears in 100 items across the channels.
    const std::string rare = "topic" + std::to_string((channel * kItems + item) % 1000);
    std::string description = "<p>";
    for (int sentence = 0; sentence < 5; ++sentence)
        description += Sentence(random, 8 + sentence) + ". ";
    description += rare + "</p><p><a href=\"http://example.com/" + number + "\">Read more</a></p>";
    char date[64];
    std::snprintf(date, sizeof date, "Tue, %02d Dec 2026 %02d:%02d:00 +0000", 1 + item % 28, channel % 24,
                  item % 60);

    std::string record = {static_cast<char>(kRecordStart), static_cast<char>(kReadFlagTag),
                          static_cast<char>(item % 3 == 0), static_cast<char>(kKeepFlagTag), 0};
    const auto field = [&record](const std::string& text, std::uint8_t tag) {
        fv::WriteItemField(record, std::u16string_view(fv::utf8Decode(text)), tag);
    };
    field("Item " + std::to_string(item) + " of channel " + std::to_string(channel) + ": " +
              Sentence(random, 5),
          kTitleTag);
    field("http://example.com/" + number, kLinkTag);
    field(date, kDateTag);
    field(description, kDescriptionTag);
    record.push_back(static_cast<char>(kRecordEnd));
    return record;
}

std::uintmax_t SizeOf(const std::filesystem::path& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

// The device root with the channels' item files, made once and removed at exit.
struct Channels {
    Channels() {
        root = std::filesystem::temp_directory_path() / ("fv-search-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(root);
        setenv("FEEDVOLTA_DEVICE_ROOT", root.c_str(), 1);
        const std::u16string contentLocation = fv::GetContentLocation();
        std::mt19937 random(2311);
        for (int channel = 0; channel < kChannels; ++channel) {
            const std::u16string folder = u"channel" + fv::utf8Decode(std::to_string(channel + 1));
            const std::filesystem::path items = fv::ChannelItemsPath(contentLocation, folder);
            std::filesystem::create_directories(items.parent_path());
            std::string bytes(4, '\0');
            for (int item = 0; item < kItems; ++item)
                bytes += Record(random, channel, item);
            std::ofstream(items, std::ios::binary) << bytes;
            itemFileBytes += bytes.size();
            list.push_back({folder, items});
        }
    }
    ~Channels() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    std::filesystem::path root;
    std::vector<fv::SearchedChannel> list;
    std::uintmax_t itemFileBytes = 0;
};

Channels& TheChannels() {
    static Channels channels;
    return channels;
}

// The first search makes the index from every item file.
void BM_MakeIndex(benchmark::State& state) {
    Channels& channels = TheChannels();
    std::size_t hits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fv::DiscardSearchIndex();
        state.ResumeTiming();
        hits = fv::SearchItems(channels.list, {u"topic7", std::nullopt, false}).hits.size();
    }
    // The index as it stands on disk once its log is folded in.
    fv::SqliteFile index;
    fv::OpenSearchIndex(index, true);
    index.Execute("PRAGMA wal_checkpoint(TRUNCATE)");
    const std::uintmax_t indexBytes = SizeOf(fv::SearchIndexPath());
    state.counters["items"] = kChannels * kItems;
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["item_file_MB"] = static_cast<double>(channels.itemFileBytes) / 1e6;
    state.counters["index_MB"] = static_cast<double>(indexBytes) / 1e6;
    state.counters["index_share"] =
        static_cast<double>(indexBytes) / static_cast<double>(channels.itemFileBytes);
}
BENCHMARK(BM_MakeIndex)->Iterations(1)->Unit(benchmark::kMillisecond);

void Query(benchmark::State& state, const std::u16string& query, bool unreadOnly) {
    Channels& channels = TheChannels();
    fv::SearchItems(channels.list, {u"topic7", std::nullopt, false}); // the index in step
    std::size_t hits = 0;
    for (auto _ : state)
        hits = fv::SearchItems(channels.list, {query, std::nullopt, unreadOnly}).hits.size();
    state.counters["hits"] = static_cast<double>(hits);
}

BENCHMARK_CAPTURE(Query, rare_word, u"topic123", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Query, rare_prefix, u"topic12*", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Query, phrase, u"\"copper lantern orbit\"", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Query, boolean_unread, u"(topic1 OR topic2) NOT river", true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Query, title_words, u"title:\"channel 500\"", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Query, common_word_every_item, u"harbour", false)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
