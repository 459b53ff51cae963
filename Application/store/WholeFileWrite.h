#pragma once

#include <filesystem>
#include <string_view>

namespace fv {

// Replaces the file with bytes: they go to a new file in the same folder, reach the disk, and that file
// is renamed over the target, so that a crash at any moment leaves the old or the new content whole.
// False when any step fails; the target is then unchanged and no temporary file is left. The file keeps
// the permissions it had; a new one gets the user's usual ones (the umask applies).
bool ReplaceFileContents(const std::filesystem::path& target, std::string_view bytes);

} // namespace fv
