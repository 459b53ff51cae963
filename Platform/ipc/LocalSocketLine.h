#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace fv {

// Sends one line (the newline is added) to the program listening on the Unix socket at path and gives
// its one-line answer without the newline; none when nobody listens, the socket is not one of this user,
// or no answer came within timeout. The programs of the device talk to each other this way: a program
// that sets a notification tells the notification service, the Options tell the Today item to reload.
std::optional<std::string> AskLocalSocket(const std::filesystem::path& path, std::string_view line,
                                          std::chrono::milliseconds timeout);

// A socket path for a program's endpoint that is unique to the device root and the user: in
// $XDG_RUNTIME_DIR (the user's own folder) when set, else in the temporary folder; prefix names the
// program ("feedVoltaNotify").
std::filesystem::path DeviceSocketPath(std::string_view prefix);

} // namespace fv
