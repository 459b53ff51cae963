#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fv {

// One channel of a subscription list with the group it stands in.
struct OpmlEntry {
    std::u16string groupName; // empty at the top level; at most 99 characters
    std::u16string title;     // at most 99 characters
    std::u16string address;   // at most 1,023 characters
};

using OpmlEntryList = std::vector<OpmlEntry>;

// Outlines of a subscription list that gave no entry although they stand where channels do.
struct OpmlSkippedOutlines {
    int withoutFeedAddress = 0; // an outline with neither an xmlUrl (or an empty one) nor outlines inside
    int addressTooLong = 0;     // an xmlUrl longer than a channel's address field: never cut into another
};

// Reads an OPML file: every outline with an xmlUrl is a channel, titled by its text, else its title,
// else its address; an outline without xmlUrl that holds outlines is a group, and the channels inside
// it (at any depth) belong to the innermost group. The text is decoded by the file's declaration
// (UTF-8 without one, or when a byte-order mark says so). The entries read before a failure stay in list.
bool ReadOpmlFile(OpmlEntryList& list, const std::filesystem::path& path,
                  OpmlSkippedOutlines* skipped = nullptr);
bool IsOpmlRootTag(std::string_view tagText);

} // namespace fv
