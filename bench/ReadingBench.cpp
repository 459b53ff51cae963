// The reading benchmark: for RSS 2.0 documents of several sizes, how fast and in how much memory our
// reader turns the document into new_items.dt, how long the merge into items_info.dt takes, the two
// together as `feedVoltaCli parse` does them into a fresh folder, how the next refresh of the same
// document fares when every item is known (the known items are loaded), and how xmllint (libxml2,
// streaming) and xmlwf (expat) fare on the same file; a last line gives parse's speed beside xmlwf's. Every program runs in a process
// of its own; its peak memory is that process's maximum resident set size. Figures only.
//
//   fv_reading_bench [--work DIR] [--items N,N,...] [--runs N]
//
// --items lists the documents by item count (default 4444,50000,444444: about 4, 45 and 400 MB);
// --runs is how often each program runs on the documents up to 100 MB (best time kept; larger ones run
// once); --work is where the documents are written (a fresh temporary folder by default, removed after).
#include "ChildProcess.h"
#include "RssDocumentWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Options {
    fs::path work;
    std::vector<long> itemCounts = {4444, 50000, 444444};
    int runs = 3;
};

std::optional<Options> ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (i + 1 >= argc)
            return std::nullopt;
        const std::string value = argv[++i];
        if (name == "--work") {
            options.work = value;
        } else if (name == "--items") {
            options.itemCounts.clear();
            std::istringstream list(value);
            for (std::string count; std::getline(list, count, ',');) {
                const long items = std::strtol(count.c_str(), nullptr, 10);
                if (items <= 0)
                    return std::nullopt;
                options.itemCounts.push_back(items);
            }
        } else if (name == "--runs") {
            options.runs = std::max(1, std::atoi(value.c_str()));
        } else {
            return std::nullopt;
        }
    }
    return options;
}

// The best time and the highest peak of the runs of one program on one document.
struct Figures {
    explicit Figures(std::string name) : what(std::move(name)) {}

    std::string what;
    double bestSeconds = 0;
    long peakKib = 0;
    bool peakOfProgramAlone = true;
    std::string problem; // empty when every run succeeded
};

void Record(Figures& figures, const ChildRun& run, bool first) {
    if (!run.started) {
        figures.problem = "not installed";
        return;
    }
    if (run.exitStatus != 0 && figures.problem.empty())
        figures.problem = "exit status " + std::to_string(run.exitStatus);
    figures.bestSeconds = first ? run.seconds : std::min(figures.bestSeconds, run.seconds);
    figures.peakKib = std::max(figures.peakKib, run.peakResidentKib);
    figures.peakOfProgramAlone = figures.peakOfProgramAlone && run.peakOfProgramAlone;
}

std::int32_t ItemFileCount(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char head[4] = {};
    if (!in.read(reinterpret_cast<char*>(head), 4))
        return -1;
    const std::uint32_t count = std::uint32_t{head[0]} | std::uint32_t{head[1]} << 8 |
                                std::uint32_t{head[2]} << 16 | std::uint32_t{head[3]} << 24;
    return static_cast<std::int32_t>(count);
}

double Megabytes(std::uintmax_t bytes) {
    return static_cast<double>(bytes) / 1e6;
}

void PrintRow(const std::string& document, const std::string& size, const Figures& figures,
              std::optional<std::uintmax_t> bytesRead) {
    std::printf("%-22s %9s  %-44s", document.c_str(), size.c_str(), figures.what.c_str());
    if (figures.problem == "not installed") {
        std::printf(" %s\n", figures.problem.c_str());
        return;
    }
    std::printf(" %8.3f s", figures.bestSeconds);
    if (bytesRead)
        std::printf(" %8.1f", Megabytes(*bytesRead) / figures.bestSeconds);
    else
        std::printf(" %8s", "-");
    std::printf(" %9.1f MiB%s", static_cast<double>(figures.peakKib) / 1024.0,
                figures.peakOfProgramAlone ? "" : "*");
    if (!figures.problem.empty())
        std::printf("  (%s)", figures.problem.c_str());
    std::printf("\n");
}

// Writes the document of itemCount items, runs every program on it and prints its rows. False when the
// document could not be written or our reader did not produce the expected item files.
bool MeasureDocument(const Options& options, const fs::path& readOnce, const fs::path& cli, long itemCount,
                     bool& wholeProcessPeaks) {
    const fs::path channel = options.work / ("channel" + std::to_string(itemCount));
    fs::create_directories(channel);
    const fs::path document = channel / "channel.xml";
    const fs::path newItems = channel / "new_items.dt";
    const fs::path itemsInfo = channel / "items_info.dt";
    const fs::path log = options.work / "programs.log";

    const std::uintmax_t size = WriteRssDocument(document, itemCount);
    if (size == 0) {
        std::fprintf(stderr, "cannot write %s\n", document.c_str());
        return false;
    }
    const int runs = size > 100'000'000 ? 1 : options.runs;

    Figures read{"ReadRssDocument -> new_items.dt"};
    Figures merge{"MergeNewItems mode 1 -> items_info.dt"};
    Figures parse{"feedVoltaCli parse (read and merge)"};
    Figures reread{"ReadRssDocument again, every item known"};
    Figures xmllint{"xmllint --stream --noout"};
    Figures xmlwf{"xmlwf"};
    Figures xmlwfRead{"xmlwf -r (read calls instead of mmap)"};
    bool itemFilesRight = true;
    std::uintmax_t newItemsSize = 0;
    for (int run = 0; run < runs; ++run) {
        const bool first = run == 0;
        fs::remove(newItems);
        fs::remove(itemsInfo);
        Record(read, RunChild({readOnce.string(), "read", document.string()}, log), first);
        itemFilesRight = itemFilesRight && ItemFileCount(newItems) == itemCount;
        newItemsSize = fs::exists(newItems) ? fs::file_size(newItems) : 0;
        Record(merge, RunChild({readOnce.string(), "merge", itemsInfo.string(), "1"}, log), first);
        itemFilesRight = itemFilesRight && ItemFileCount(itemsInfo) == itemCount;
        Record(reread, RunChild({readOnce.string(), "read", document.string()}, log), first);
        itemFilesRight = itemFilesRight && ItemFileCount(newItems) == 0;
        const fs::path parseFolder = options.work / ("parse" + std::to_string(itemCount));
        fs::remove_all(parseFolder);
        fs::create_directories(parseFolder);
        Record(parse,
               RunChild({cli.string(), "parse", document.string(), "--folder", parseFolder.string(), "--quiet"},
                        log),
               first);
        itemFilesRight = itemFilesRight && ItemFileCount(parseFolder / "items_info.dt") == itemCount;
        fs::remove_all(parseFolder);
        Record(xmllint, RunChild({"xmllint", "--stream", "--noout", document.string()}, log), first);
        Record(xmlwf, RunChild({"xmlwf", document.string()}, log), first);
        Record(xmlwfRead, RunChild({"xmlwf", "-r", document.string()}, log), first);
    }
    if (!itemFilesRight && read.problem.empty())
        read.problem = "item counts differ from " + std::to_string(itemCount) + " new, then 0 new";

    char sizeText[32];
    std::snprintf(sizeText, sizeof sizeText, "%.1f MB", Megabytes(size));
    const std::string name = std::to_string(itemCount) + " items";
    PrintRow(name, sizeText, read, size);
    char newItemsText[32];
    std::snprintf(newItemsText, sizeof newItemsText, "%.1f MB", Megabytes(newItemsSize));
    PrintRow("  new_items.dt", newItemsText, merge, std::nullopt);
    PrintRow("", "", parse, size);
    PrintRow("", "", reread, size);
    PrintRow("", "", xmllint, size);
    PrintRow("", "", xmlwf, size);
    PrintRow("", "", xmlwfRead, size);
    if (parse.problem.empty() && xmlwf.problem.empty())
        std::printf("%-22s %9s  parse reads %.2fx as fast as xmlwf, in %.2fx its peak memory\n", "", "",
                    xmlwf.bestSeconds / parse.bestSeconds,
                    static_cast<double>(parse.peakKib) / static_cast<double>(std::max(1L, xmlwf.peakKib)));
    for (const Figures* figures : {&read, &merge, &parse, &reread, &xmllint, &xmlwf, &xmlwfRead})
        wholeProcessPeaks = wholeProcessPeaks || !figures->peakOfProgramAlone;
    std::fflush(stdout);

    fs::remove_all(channel);
    return itemFilesRight && read.problem.empty() && merge.problem.empty() && parse.problem.empty() &&
           reread.problem.empty();
}

} // namespace

int main(int argc, char** argv) {
    std::optional<Options> options = ParseOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: fv_reading_bench [--work DIR] [--items N,N,...] [--runs N]\n");
        return 2;
    }
    const fs::path programs = fs::read_symlink("/proc/self/exe").parent_path();
    const fs::path readOnce = programs / "fv_read_once";
    // feedVoltaCli of the same build folder.
    const fs::path cli = programs.parent_path() / "Cli" / "feedVoltaCli";

    const bool ownWork = options->work.empty();
    if (ownWork) {
        std::string pattern = (fs::temp_directory_path() / "fvbench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            return 1;
        }
        options->work = pattern;
    }
    fs::create_directories(options->work);

    std::printf(
        "Reading an RSS 2.0 document: MB = 10^6 bytes; time = best of %d runs (one run above 100 MB);\n"
        "peak = maximum resident set size of the program's own process.\n\n",
        options->runs);
    std::printf("%-22s %9s  %-44s %10s %8s %13s\n", "document", "size", "program", "time", "MB/s", "peak");
    bool allRight = true;
    bool wholeProcessPeaks = false;
    for (long itemCount : options->itemCounts)
        allRight = MeasureDocument(*options, readOnce, cli, itemCount, wholeProcessPeaks) && allRight;

    if (wholeProcessPeaks)
        std::printf("\n* the peak of the whole child process, the benchmark's own memory included (the "
                    "program's own\n"
                    "  peak could not be read: tracing the child was refused).\n");
    if (ownWork)
        fs::remove_all(options->work);
    return allRight ? 0 : 1;
}
