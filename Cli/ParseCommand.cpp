/*
 * Runs one feed document through the feed readers without opening the catalogue. The document is
 * copied as channel.xml into a channel folder, the user's or a temporary one, and read there; new
 * items are then merged into the folder's item file. The merge has to come before the summary and
 * the item lines, since both read that file. A temporary folder is removed on return, after
 * everything is printed.
 */
#include "ParseCommand.h"

#include "ItemLines.h"
#include "JsonLine.h"
#include "feed/FeedReaders.h"
#include "store/ItemFileFormat.h"
#include "store/ItemFiles.h"
#include "store/ItemMerge.h"

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

namespace fv::cli {

namespace {

constexpr const char* kUsage =
    "usage: feedVoltaCli parse FILE [--folder DIR] [--mode 1|2|3] [--title] [--quiet]";

struct ParseOptions {
    std::filesystem::path file;
    std::optional<std::filesystem::path> folder;
    RefreshMode mode = RefreshMode::Synchronize;
    bool wantTitle = false;
    bool quiet = false;
};

std::optional<ParseOptions> ParseArguments(const std::vector<std::string>& args) {
    ParseOptions options;
    bool haveFile = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An option that lacks its value, being the last argument, fails this test and ends in the
        // final else as a usage error. A value is taken as it is, even when it starts with "--".
        if (arg == "--folder" && i + 1 < args.size()) {
            options.folder = args[++i];
        } else if (arg == "--mode" && i + 1 < args.size()) {
            const std::string& mode = args[++i];
            if (mode != "1" && mode != "2" && mode != "3")
                return std::nullopt;
            // The text is known to be one digit from 1 to 3 here, so "2" gives '2' - '0' = 2.
            options.mode = static_cast<RefreshMode>(mode[0] - '0');
        } else if (arg == "--title") {
            options.wantTitle = true;
        } else if (arg == "--quiet") {
            options.quiet = true;
        } else if (!haveFile && !arg.starts_with("--")) {
            // A second file name finds haveFile set and is refused below, while a repeated option
            // replaces the earlier value.
            options.file = arg;
            haveFile = true;
        } else {
            return std::nullopt;
        }
    }
    if (!haveFile)
        return std::nullopt;
    return options;
}

std::optional<std::filesystem::path> MakeTemporaryChannelFolder() {
    // mkdtemp writes the folder's name over the six X in place, so it needs a writable string,
    // which afterwards holds the path.
    std::string pattern = (std::filesystem::temp_directory_path() / "feedVolta-channel-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return std::nullopt;
    return std::filesystem::path(pattern);
}

// The channel folder the command made for itself goes when the command ends, however it ends; a folder
// the user named stays with what the reading left in it.
class TemporaryFolderRemoval {
  public:
    explicit TemporaryFolderRemoval(std::optional<std::filesystem::path> folder)
        : folder_(std::move(folder)) {}
    // Of two copies, the first one destroyed would remove the folder while the other was still in
    // use.
    TemporaryFolderRemoval(const TemporaryFolderRemoval&) = delete;
    TemporaryFolderRemoval& operator=(const TemporaryFolderRemoval&) = delete;
    ~TemporaryFolderRemoval() {
        // With an error code remove_all reports a failure there instead of throwing, which would
        // end the program if it left a destructor.
        std::error_code ignored;
        if (folder_)
            std::filesystem::remove_all(*folder_, ignored);
    }

  private:
    std::optional<std::filesystem::path> folder_;
};

std::string_view ReaderName(FeedFormat format) {
    switch (format) {
    case FeedFormat::Rss:
        return "rss";
    case FeedFormat::Rdf:
        return "rdf";
    case FeedFormat::Atom:
        return "atom";
    }
    return "";
}

} // namespace

int RunParseCommand(const std::vector<std::string>& args) {
    std::optional<ParseOptions> options = ParseArguments(args);
    if (!options) {
        std::cerr << kUsage << '\n';
        return 2;
    }
    std::optional<std::filesystem::path> folder = options->folder;
    if (!folder)
        folder = MakeTemporaryChannelFolder();
    // Stands before the first return that follows the folder's creation, so that failures clean up
    // too. For a folder the user named it gets an empty optional and removes nothing.
    const TemporaryFolderRemoval removal(options->folder ? std::nullopt : folder);
    std::error_code error;
    // create_directories returns false for a folder that already exists, so error decides, not the
    // result. Testing folder first keeps an empty optional from being dereferenced.
    if (!folder || (std::filesystem::create_directories(*folder, error), error)) {
        std::cerr << "feedVoltaCli: cannot create the channel folder"
                  << (folder ? ": " + folder->string() : "") << '\n';
        return 2;
    }
    const std::filesystem::path document = *folder / "channel.xml";
    // A channel.xml already in the folder is overwritten. When FILE is a directory error stays
    // clear, and the message is printed without a reason.
    if (!std::filesystem::is_regular_file(options->file, error) ||
        !std::filesystem::copy_file(options->file, document,
                                    std::filesystem::copy_options::overwrite_existing, error)) {
        std::cerr << "feedVoltaCli: cannot read " << options->file.string()
                  << (error ? ": " + error.message() : std::string()) << '\n';
        return 2;
    }

    // Carries the request in and the results out: mode and wantTitle must be set before the
    // reading, and the title, the ttl and the item counts are valid after it.
    FeedReading reading;
    reading.mode = options->mode;
    reading.wantTitle = options->wantTitle;
    // The readers in the order a refresh tries them.
    const std::optional<FeedFormat> reader = ReadChannelDocument(document, reading).format;
    const std::filesystem::path itemsInfo = *folder / itemfile::kItemsInfoName;
    if (reader && reading.hasNewItems)
        MergeNewItems(itemsInfo, options->mode, false);

    // Printed even when no reader accepted the document, with reader as null. An RSS document with
    // 3 new items in an empty folder could give {"reader":"rss","new":3,"unread":3}.
    JsonLine summary;
    if (reader)
        summary.addUtf8("reader", ReaderName(*reader));
    else
        summary.addNull("reader");
    if (options->wantTitle)
        summary.add("title", reading.title);
    if (reading.ttlMinutes)
        summary.add("ttl", *reading.ttlMinutes);
    summary.add("new", reading.newItems);
    summary.add("unread", ReadItemFileCount(itemsInfo));
    std::cout << summary.str() << '\n';
    if (!options->quiet)
        PrintItemLines(itemsInfo, true);
    std::cout.flush();
    return reader ? 0 : 1;
}

} // namespace fv::cli
