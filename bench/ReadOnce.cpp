// One step of a channel refresh in a process of its own, for the reading benchmark:
//   fv_read_once read CHANNEL_XML           the RSS reader writes the new items into new_items.dt
//   fv_read_once merge ITEMS_INFO_DT MODE   new_items.dt is merged into items_info.dt by the mode
// Exit status 0 when the step succeeded.
#include "feed/RssReader.h"
#include "store/ItemMerge.h"

#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "read") {
        fv::FeedReading reading;
        return fv::ReadRssDocument(argv[2], reading) == fv::ReadOutcome::Accepted ? 0 : 1;
    }
    if (argc == 4 && std::string_view(argv[1]) == "merge") {
        const std::string_view mode = argv[3];
        if (mode != "1" && mode != "2" && mode != "3")
            return 2;
        fv::MergeNewItems(argv[2], static_cast<fv::RefreshMode>(mode[0] - '0'), false);
        return 0;
    }
    std::fprintf(stderr, "usage: fv_read_once read CHANNEL_XML | merge ITEMS_INFO_DT 1|2|3\n");
    return 2;
}
