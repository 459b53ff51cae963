#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace fv {

// Buffered reading of an open item file that never reads past its end: every length taken from the file
// is checked against the bytes that are left, so a damaged file can neither crash a reader nor make it
// allocate more than the file holds.
class ItemFileReader {
  public:
    // Reads file from offset 0; the file's size is taken once, at construction.
    explicit ItemFileReader(std::FILE* file);

    std::uint64_t position() const { return position_; }
    std::uint64_t remaining() const { return size_ - position_; }
    bool seek(std::uint64_t offset);
    bool skip(std::uint64_t count) { return count <= remaining() && seek(position_ + count); }

    std::optional<std::uint8_t> readByte();
    std::optional<std::uint8_t> peekByte();
    std::optional<std::uint32_t> readUint32();
    // count UTF-16LE units; false (nothing read) when the file holds fewer.
    bool readUnits(std::uint32_t count, std::u16string& text);
    // count raw bytes appended to out; false (nothing appended) when the file holds fewer.
    bool appendBytes(std::uint64_t count, std::string& out);

  private:
    bool fill();

    std::FILE* file_;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
    std::vector<unsigned char> buffer_;
    std::uint64_t bufferStart_ = 0; // file offset of buffer_[0]
    std::size_t bufferLength_ = 0;
};

} // namespace fv
