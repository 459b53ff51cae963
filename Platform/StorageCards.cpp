#include "StorageCards.h"

#include "DeviceRoot.h"
#include "text/CodePages.h"

#include <algorithm>
#include <fstream>

namespace fv {
namespace {

namespace fs = std::filesystem;

// A card's name is one entry of the root: not empty, no separator, not "." or "..".
bool IsSingleName(std::u16string_view name) {
    return !name.empty() && name != u"." && name != u".." &&
           name.find_first_of(u"\\/") == std::u16string_view::npos &&
           name.find(u'\0') == std::u16string_view::npos;
}

// The folder itself may be a link to the card's mount point: both tests follow links.
bool HoldsMarker(const fs::path& folder) {
    std::error_code error;
    return fs::is_directory(folder, error) && fs::is_regular_file(folder / kStorageCardMarker, error);
}

} // namespace

bool IsStorageCardFolder(std::u16string_view devicePath) {
    // The path names one entry of the root, with or without the leading backslash.
    while (!devicePath.empty() && devicePath.front() == u'\\')
        devicePath.remove_prefix(1);
    while (!devicePath.empty() && devicePath.back() == u'\\')
        devicePath.remove_suffix(1);
    return IsSingleName(devicePath) && HoldsMarker(DeviceRoot() / utf8Encode(devicePath));
}

std::vector<std::u16string> ListStorageCardNames() {
    std::vector<std::u16string> names;
    std::error_code error;
    for (fs::directory_iterator entry(DeviceRoot(), error), end; !error && entry != end;
         entry.increment(error)) {
        if (HoldsMarker(entry->path()))
            names.push_back(utf8Decode(entry->path().filename().string()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool MarkStorageCard(std::u16string_view name) {
    if (!IsSingleName(name))
        return false;
    const fs::path folder = DeviceRoot() / utf8Encode(name);
    std::error_code error;
    fs::create_directories(folder, error);
    if (!fs::is_directory(folder, error))
        return false;
    std::ofstream marker(folder / kStorageCardMarker, std::ios::app);
    return marker.good();
}

} // namespace fv
