#pragma once

#include <string>
#include <vector>

namespace fv::cli {

// feedVoltaCli parse FILE [--folder DIR] [--mode 1|2|3] [--title] [--quiet]: reads one feed document into
// a channel folder as a refresh does and prints the result and the channel's items as JSON Lines.
// Exit code 0 when a reader accepted the document, 1 when none did, 2 when FILE cannot be read.
int RunParseCommand(const std::vector<std::string>& args);

} // namespace fv::cli
