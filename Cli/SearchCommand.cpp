/*
 * Runs one search over the catalogue's channels and prints the hits on standard output, as
 * tab-separated lines or as one JSON object per line. RunSearchCommand handles --root before
 * ReadArguments sees the arguments, since ReadArguments refuses that option. It then opens the
 * device, turns a channel number into the folder name the search works with, and maps the folder
 * of each hit back to a channel index for PrintHit.
 */
#include "SearchCommand.h"

#include "CliSession.h"
#include "JsonLine.h"
#include "PlainText.h"
#include "feed/FeedDate.h"
#include "store/CatalogueSearch.h"
#include "store/SearchIndex.h"
#include "store/SearchIndexFile.h"
#include "text/CodePages.h"

#include <iostream>

namespace fv::cli {
namespace {

constexpr const char* kSearchUsage =
    "usage: feedVoltaCli search QUERY [--channel INDEX] [--unread] [--json] [--root DIR]";

struct SearchArguments {
    std::optional<std::string> query;
    std::optional<std::string> channel;
    bool unread = false;
    bool json = false;
};

std::optional<SearchArguments> ReadArguments(const std::vector<std::string>& args) {
    SearchArguments read;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--unread") {
            read.unread = true;
        } else if (args[i] == "--json") {
            read.json = true;
        } else if (args[i] == "--channel" && i + 1 < args.size() && !read.channel) {
            // Takes the next argument whatever it looks like, so "--channel --json" reads "--json"
            // as the channel. A --channel that comes last or a second time falls through to the
            // refusal below.
            read.channel = args[++i];
        } else if (args[i].starts_with("--") || read.query) {
            // The query has to be a single argument: a second plain word is refused, so a query of
            // several words needs quoting in the shell.
            return std::nullopt;
        } else {
            read.query = args[i];
        }
    }
    if (!read.query)
        return std::nullopt;
    return read;
}

void PrintHit(const SearchHit& hit, std::int32_t channelIndex, const ChannelRecord& channel, bool json) {
    SystemTime parsed{};
    std::u16string display;
    // Without a date, display stays empty and the plain line still has its six fields; JSON leaves
    // absent fields out instead.
    const bool dated = hit.date && FormatItemDate(*hit.date, parsed, display);
    if (!json) {
        std::cout << channelIndex << '\t' << PlainText(channel.title) << '\t' << (hit.read ? 1 : 0) << '\t'
                  << PlainText(display) << '\t' << PlainText(hit.title.value_or(u"")) << '\t'
                  << PlainText(hit.link.value_or(u"")) << '\n';
        return;
    }
    JsonLine line;
    line.add("channel", channelIndex);
    line.add("channel_title", channel.title);
    if (hit.title)
        line.add("title", *hit.title);
    if (hit.link)
        line.add("link", *hit.link);
    if (hit.date) {
        line.add("date", *hit.date);
        // A date that cannot be formatted is still given as stored, only without display_date.
        if (dated)
            line.add("display_date", display);
    }
    line.add("read", hit.read ? 1 : 0);
    std::cout << line.str() << '\n';
}

} // namespace

int RunSearchCommand(std::vector<std::string> args) {
    if (!TakeDeviceRoot(args))
        return Fail("--root needs a folder");
    const auto arguments = ReadArguments(args);
    if (!arguments)
        return Fail(kSearchUsage);
    Device device;
    const CollectedMessages messages;
    if (!OpenDevice(device, messages, false))
        return 2;
    const ChannelCatalogue& catalogue = *device.catalogue;

    SearchRequest request{utf8Decode(*arguments->query), std::nullopt, arguments->unread};
    if (arguments->channel) {
        // With 3 channels the range is 0 to 2; an empty catalogue gives 0 to -1, which no number
        // meets.
        const auto index = ParseNumber(*arguments->channel, 0, ChannelCount(catalogue) - 1);
        if (!index)
            return Fail("channel " + *arguments->channel + " is out of range (" +
                        std::to_string(ChannelCount(catalogue)) + " channels)");
        request.folderName = catalogue.channels[static_cast<std::size_t>(*index)].folderName;
    }
    const SearchAnswer answer = SearchItems(SearchedChannelsOf(catalogue), request);
    if (answer.outcome == SearchOutcome::MalformedQuery)
        return Fail("not a valid search: " + PlainText(request.query) + " (" +
                    std::string(kSearchSyntaxHelp) + ")");
    if (answer.outcome == SearchOutcome::NoIndex)
        return Fail("cannot open or write the search index " + SearchIndexPath().string());
    for (const SearchHit& hit : answer.hits) {
        // A hit whose folder belongs to no channel of the catalogue is skipped.
        if (const auto index = ChannelIndexOfFolder(catalogue, hit.folderName))
            PrintHit(hit, *index, catalogue.channels[static_cast<std::size_t>(*index)], arguments->json);
    }
    if (!answer.leftOut.empty())
        std::cerr << "feedVoltaCli: " << answer.leftOut.size()
                  << " channel(s) changed since they were indexed, and another program is writing the index; "
                     "their items are not in this answer: search again in a moment\n";
    // Flushed before the stream is tested, so that a write error showing up only now, such as a
    // full disk, still gives exit code 1.
    std::cout << std::flush;
    return std::cout ? 0 : 1;
}

} // namespace fv::cli
