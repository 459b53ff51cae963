#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace fv {

// new_items.dt as a feed reader writes it: a count, then one record per item. The record being read is
// built in memory at the tail of the output buffer, so that removing it again (a known or aborted item)
// costs nothing; whole records are written to the file in large blocks.
class NewItemsFile {
  public:
    NewItemsFile() = default;
    NewItemsFile(const NewItemsFile&) = delete;
    NewItemsFile& operator=(const NewItemsFile&) = delete;
    ~NewItemsFile();

    // Creates (or truncates) the file and writes a count of 0. With writeBackEarly, each block written asks
    // the system to start putting it on the disk: for a file that is made durable as soon as it is whole.
    bool create(const std::filesystem::path& path, bool writeBackEarly = false);
    bool isOpen() const { return file_ != nullptr; }

    // Opens a record: start byte, read flag 0, keep flag 0.
    void beginRecord();
    void writeField(std::uint8_t tag, std::u16string_view text);
    // Closes the record with its end byte and keeps it.
    void endRecord();
    // Removes the open record again, as if it had never been begun.
    void discardRecord();

    // Writes the count at the head of the file and closes it. Also called on every failed reading, so
    // that the file always has a well-formed header. False when any part of the file could not be
    // written (a full disk): the file is then removed, since a merge of a part of the items would take
    // it for all of them, and error() tells why.
    bool finish(std::int32_t count);
    std::error_code error() const { return error_; }

  private:
    void flush();

    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
    std::error_code error_;
    // Records not yet written; the open record, if any, is the tail from recordStart_ and can be cut away.
    std::string pending_;
    std::size_t recordStart_ = 0;
    bool recordOpen_ = false;
    bool writeBackEarly_ = false;
    std::uint64_t written_ = 0; // bytes handed to the file so far
};

} // namespace fv
