#pragma once

#include <filesystem>

namespace fv {

// Sets the read flag of every record of an item file (items_info.dt) to read or unread and the unread
// count at its head to 0 or the number of records, writing in place only the bytes that change. The result is the channel's
// all-read flag as the walk leaves it: the last flag written, or true when the file has no record or
// cannot be read (it then stays as it was).
bool MarkItemFileRecords(const std::filesystem::path& itemsInfo, bool read);

} // namespace fv
