// Reads every real-world feed of the corpus beside the project the way a refresh does. Nothing is expected
// of the results: the program must come through each document without crashing or hanging (in the
// sanitizer build, without a memory error or a leak) and without its memory growing past a bound that no
// document should need, and a summary line shows how the readers fared.
#include "CorpusFolder.h"
#include "TempDir.h"
#include "feed/FeedReaders.h"
#include "store/ItemFileFormat.h"
#include "store/ItemFiles.h"
#include "store/ItemMerge.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string FileHead(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string head(512, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return head;
}

bool HasExtension(const fs::path& path, std::initializer_list<std::string_view> extensions) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

bool LooksLikeFeed(const fs::path& path, std::string_view head) {
    return HasExtension(path, {".xml", ".rss", ".atom", ".rdf", ".feed"}) ||
           head.find("<rss") != std::string_view::npos || head.find("<feed") != std::string_view::npos ||
           head.find("<rdf") != std::string_view::npos || head.find("<RDF") != std::string_view::npos;
}

// What became of one document: the reader that accepted it, or why none did.
enum Verdict { ByRss, ByRdf, ByAtom, NoFeedRoot, Incomplete, Unreadable, VerdictKinds };

Verdict VerdictOf(const fv::DocumentVerdict& verdict) {
    if (verdict.format)
        return *verdict.format == fv::FeedFormat::Rss ? ByRss : *verdict.format == fv::FeedFormat::Rdf ? ByRdf : ByAtom;
    return verdict.refusal == fv::ReadOutcome::Incomplete   ? Incomplete
           : verdict.refusal == fv::ReadOutcome::Unreadable ? Unreadable
                                                           : NoFeedRoot;
}

// One refresh of a channel whose folder holds the document as channel.xml: the readers in turn until
// one accepts it, then the merge of what it found new, then the item list as the program shows it.
Verdict RefreshChannel(const fs::path& channelFolder) {
    const fs::path document = channelFolder / "channel.xml";
    fv::FeedReading reading;
    reading.wantTitle = true;
    const fv::DocumentVerdict verdict = fv::ReadChannelDocument(document, reading);

    const fs::path itemsInfo = channelFolder / fv::itemfile::kItemsInfoName;
    if (verdict.accepted() && reading.hasNewItems)
        fv::MergeNewItems(itemsInfo, fv::RefreshMode::Synchronize, false);
    fv::FeedItemList items;
    fv::LoadItemList(items, itemsInfo);
    return VerdictOf(verdict);
}

TEST(CorpusTest, EveryDocumentIsReadWithoutFailure) {
    const fs::path corpus = CorpusFolder();
    if (!fs::is_directory(corpus))
        GTEST_SKIP() << "no corpus at " << corpus;

    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(corpus))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());

    TempDir scratch;
    std::array<int, VerdictKinds> feeds{};
    int channels = 0;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        if (!LooksLikeFeed(file, FileHead(file)))
            continue;
        const fs::path channelFolder = scratch / ("channel" + std::to_string(++channels));
        fs::create_directory(channelFolder);
        fs::copy_file(file, channelFolder / "channel.xml");
        ++feeds[RefreshChannel(channelFolder)];
        fs::remove_all(channelFolder);
    }
    EXPECT_GT(channels, 0) << "no feed found in " << corpus;
    // The scanner holds a small window and the item lists are small: a few hundred megabytes of peak
    // resident memory (sanitizer shadow memory included) would mean something grows with the input.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(usage.ru_maxrss, 512L * 1024) << "peak resident memory in KiB";
    std::printf("corpus: %d feeds read: rss %d, rdf %d, atom %d; refused: no feed root %d, incomplete %d, "
                "unreadable %d\n",
                channels, feeds[ByRss], feeds[ByRdf], feeds[ByAtom], feeds[NoFeedRoot], feeds[Incomplete],
                feeds[Unreadable]);
}

} // namespace
