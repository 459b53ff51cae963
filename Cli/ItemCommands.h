#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fv::cli {

// The commands over the items of the device root's channels, each with "--root DIR" among its arguments:
//   items INDEX [--json]: the channel's items, newest first;
//   mark INDEX|--all read|unread: marks every item of the channel (of every channel) read or unread.
bool IsItemCommand(std::string_view command);

// Exit code 0, or 2 after one line on stderr.
int RunItemCommand(std::string_view command, std::vector<std::string> args);

} // namespace fv::cli
