#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace fv {

enum class WholeFileRead : std::uint8_t { Missing, Unreadable, Read };

// Reads a small file that the program writes whole (setting.conf, today.conf), at most limit bytes, for
// its check. Only a regular file is opened, since a pipe of that name would block the reader for good:
// anything else, or a failed read, is Unreadable.
WholeFileRead ReadWholeFile(const std::filesystem::path& path, std::size_t limit, std::string& bytes);

// Reads a file that something outside may have put in place (a stored picture): only a regular file of at
// most maxBytes, opened without following a link and without blocking on a pipe; false otherwise.
bool ReadRegularFile(const std::filesystem::path& path, std::int64_t maxBytes, std::string& bytes);

} // namespace fv
