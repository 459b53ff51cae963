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

// Reads an OPML file (always taken as UTF-8). The entries read before a failure stay in list.
bool ReadOpmlFile(OpmlEntryList& list, const std::filesystem::path& path);
bool IsOpmlRootTag(std::string_view tagText);

} // namespace fv
