#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace fv {

// Writes the new content of an item file under a temporary name; commit() makes it durable and renames it
// over the target in one step, so that a crash at any moment leaves either the old or the new file whole.
// Without a successful commit the temporary file is removed and the target stays as it was; error() then
// tells why the file could not be written ("No space left on device").
class ReplacementFile {
  public:
    ReplacementFile(std::filesystem::path target, std::filesystem::path temporary);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    bool isOpen() const { return file_ != nullptr; }
    void write(std::string_view bytes);
    // Writes count at offset 0 (the header the file was begun with), then syncs and renames.
    bool commit(std::int32_t count);
    // The first failure of the file: its creation, a write, the sync or the rename; none while all went well.
    std::error_code error() const { return error_; }

  private:
    void discard();

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::FILE* file_ = nullptr;
    std::error_code error_;
};

// Writes count at offset 0 of an open item file.
bool WriteItemFileCount(std::FILE* file, std::int32_t count);
// Pushes everything written to file down to the disk; false when any write failed.
bool FlushAndSync(std::FILE* file);
// The error of a failed file call, from errno; an input/output error when the call left errno unset.
std::error_code LastFileError();

} // namespace fv
