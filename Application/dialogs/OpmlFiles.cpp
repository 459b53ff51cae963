#include "OpmlFiles.h"

#include "DeviceRoot.h"
#include "StorageCards.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fv {
namespace {

constexpr std::size_t kPatternCapacity = 1024;
constexpr std::u16string_view kExtension = u".opml";

bool IsOpmlFileName(std::u16string_view name) {
    return name.size() > kExtension.size() && name.substr(name.size() - kExtension.size()) == kExtension;
}

// folder is a device path without its final backslash ("" for the root).
void Search(std::u16string_view folder, std::vector<std::u16string>& found) {
    std::error_code error;
    std::filesystem::directory_iterator entries(ToHostPath(folder.empty() ? u"\\" : folder), error);
    if (error)
        return;
    // Listed by name, so that a search finds the same files in the same order every time.
    std::vector<std::filesystem::directory_entry> sorted;
    for (const auto& entry : entries)
        sorted.push_back(entry);
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    const std::size_t patternLength = folder.size() + 2; // folder + "\*"
    for (const auto& entry : sorted) {
        const std::u16string name = entry.path().filename().u16string();
        const std::u16string path = std::u16string(folder) + u"\\" + name;
        // Only a storage card may lead out of the device root through a link.
        const bool link = entry.is_symlink(error);
        if (entry.is_directory(error)) {
            if ((!link || (folder.empty() && IsStorageCardFolder(path))) &&
                patternLength + name.size() + 4 < kPatternCapacity)
                Search(path, found);
        } else if (!link && entry.is_regular_file(error) && IsOpmlFileName(name)) {
            found.push_back(path);
        }
    }
}

} // namespace

bool IsValidExportName(std::u16string_view name) {
    return !name.empty() && name.find_first_of(u"\\/:*?\"<>|") == std::u16string_view::npos;
}

std::u16string ExportPath(std::u16string_view cardName, std::u16string_view name) {
    const std::u16string folder =
        cardName.empty() ? std::u16string(kMyDocumentsFolder) : u"\\" + std::u16string(cardName);
    return folder + u"\\" + std::u16string(name) + std::u16string(kExtension);
}

std::vector<std::u16string> FindOpmlFiles(std::u16string_view folder) {
    std::vector<std::u16string> found;
    Search(folder, found);
    return found;
}

} // namespace fv
