#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fv::cli {

// The commands over the catalogue and setting.conf of the device root: import, export, add, list,
// groups, rename-channel, delete-channel, add-group, rename-group, delete-group, move-channel, sort,
// settings and set. Each takes "--root DIR" among its arguments in place of FEEDVOLTA_DEVICE_ROOT.
bool IsCatalogueCommand(std::string_view command);

// Exit code 0, or 2 after one line on stderr; a command that fails changes nothing.
int RunCatalogueCommand(std::string_view command, std::vector<std::string> args);

} // namespace fv::cli
