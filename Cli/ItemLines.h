#pragma once

#include <filesystem>

namespace fv::cli {

// Prints the items of an item file in its order (newest first), one line each. As JSON, an object with
// title, link, date, display_date, read and description, as far as the item has them; plain, the read
// flag, the date as shown, the title and the link, separated by tabs.
void PrintItemLines(const std::filesystem::path& itemsInfo, bool json);

} // namespace fv::cli
