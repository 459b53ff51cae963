#pragma once

#include <filesystem>
#include <string>

namespace fv {

// Hands a changed item file to the running SearchIndexFollower; false when none runs, and the caller
// follows the change itself.
bool HandToFollower(std::string folder, const std::filesystem::path& itemsInfo);

} // namespace fv
