#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace fv {

// Sends one line (the newline is added) to the program listening on the Unix socket at path and gives
// its one-line answer without the newline; none when nobody listens or no answer came within timeout. A
// socket of another user (its file's owner or the process listening on it) is reported and never spoken
// to: none as well. The programs of the device talk to each other this way: a program
// that sets a notification tells the notification service, the Options tell the Today item to reload.
std::optional<std::string> AskLocalSocket(const std::filesystem::path& path, std::string_view line,
                                          std::chrono::milliseconds timeout);

} // namespace fv
