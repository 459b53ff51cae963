#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fv {

// The name the platform gives the desktop cradle's link among the remote access connections.
inline constexpr std::u16string_view kCradleConnectionName = u"`USB";

// The names of the active remote access connections (dial-up links, the cradle's link). A desktop has
// none of its own; the variable FEEDVOLTA_REMOTE_ACCESS lists names separated by ";" to stand for them.
std::vector<std::u16string> RemoteAccessConnections();

} // namespace fv
