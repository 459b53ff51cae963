#pragma once

#include <filesystem>
#include <string_view>

namespace fv {

// Whether a replaced file must reach the disk before the call returns. Unsynced suits files that only
// spare work when they survive a power cut (what a server said about a document): a killed program still
// leaves the old or the new content whole, since the rename follows the complete write either way.
enum class WriteDurability { Synced, Unsynced };

// Replaces the file with bytes: they go to a new file in the same folder, reach the disk (when Synced),
// and that file is renamed over the target, so that a crash at any moment leaves the old or the new
// content whole. False when any step fails; the target is then unchanged and no temporary file is left.
// The file keeps the permissions it had; a new one gets the user's usual ones (the umask applies).
bool ReplaceFileContents(const std::filesystem::path& target, std::string_view bytes,
                         WriteDurability durability = WriteDurability::Synced);

} // namespace fv
