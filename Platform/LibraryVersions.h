#pragma once

#include <string>
#include <vector>

namespace fv {

// The libraries the platform layer runs on, each with the version in use ("SQLite 3.40.1"), for the
// About box.
std::vector<std::string> PlatformLibraryVersions();

} // namespace fv
