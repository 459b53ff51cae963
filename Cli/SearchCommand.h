#pragma once

#include <string>
#include <vector>

namespace fv::cli {

// search QUERY [--channel INDEX] [--unread] [--json]: the items of every channel (or of one) that match
// the query, newest first, one line each. Exit code 0 (also when nothing matches), or 2 after one line on
// stderr: a query that is no valid search, an unknown channel, an index that cannot be opened.
int RunSearchCommand(std::vector<std::string> args);

} // namespace fv::cli
