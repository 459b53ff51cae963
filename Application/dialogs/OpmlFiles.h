#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fv {

// The export's file-name field holds at most this many characters.
inline constexpr int kExportNameLength = 25;
// Main memory's folder for exported lists.
inline constexpr std::u16string_view kMyDocumentsFolder = u"\\My Documents";

// A name the export accepts: not empty, and none of \ / : * ? " < > |.
bool IsValidExportName(std::u16string_view name);

// The device path of an export: "\My Documents\" (no card) or "\" + card + "\", then name + ".opml".
std::u16string ExportPath(std::u16string_view cardName, std::u16string_view name);

// The ".opml" files (a lowercase extension after at least one more character) under the device folder
// ("" for the whole device, or "\" + a storage card), depth first, as device paths. Folders whose search
// pattern would reach 1024 characters are not entered.
std::vector<std::u16string> FindOpmlFiles(std::u16string_view folder);

} // namespace fv
