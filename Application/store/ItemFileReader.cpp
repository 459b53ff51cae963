/*
 * Serves bytes, 32-bit counts and UTF-16 texts from one buffered window over an open file. Seeking
 * only moves a logical position; the window is reloaded there when the next read finds that
 * position outside it. The multi-byte reads either succeed whole or leave the position where it
 * was.
 */
#include "ItemFileReader.h"

#include "FileHandle.h"
#include "bytes/LittleEndian.h"

#include <algorithm>

namespace fv {

namespace {
constexpr std::size_t kBufferSize = 64 * 1024;
}

ItemFileReader::ItemFileReader(std::FILE* file) : file_(file), size_(OpenFileSize(file)) {}

bool ItemFileReader::seek(std::uint64_t offset) {
    // The end itself is a valid target; anything beyond would make remaining() wrap to a huge
    // number.
    if (offset > size_)
        return false;
    position_ = offset;
    return true;
}

bool ItemFileReader::fill() {
    if (position_ >= bufferStart_ && position_ < bufferStart_ + bufferLength_)
        return true;
    if (position_ >= size_)
        return false;
    buffer_.resize(kBufferSize);
    // The stream's own position is wherever the last load ended, so it must be set before each
    // load.
    if (fseeko(file_, static_cast<off_t>(position_), SEEK_SET) != 0)
        return false;
    bufferStart_ = position_;
    bufferLength_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    return bufferLength_ > 0;
}

std::optional<std::uint8_t> ItemFileReader::peekByte() {
    if (!fill())
        return std::nullopt;
    return buffer_[position_ - bufferStart_];
}

std::optional<std::uint8_t> ItemFileReader::readByte() {
    auto byte = peekByte();
    if (byte)
        ++position_;
    return byte;
}

bool ItemFileReader::appendBytes(std::uint64_t count, std::string& out) {
    if (count > remaining())
        return false;
    const std::size_t startSize = out.size();
    const std::uint64_t startPosition = position_;
    out.reserve(startSize + count);
    while (count > 0) {
        // Reached despite the length check when the file shrank after construction or a read
        // fails; the partial bytes are taken back.
        if (!fill()) {
            out.resize(startSize);
            position_ = startPosition;
            return false;
        }
        const std::size_t offset = position_ - bufferStart_;
        const std::size_t chunk = std::min<std::uint64_t>(count, bufferLength_ - offset);
        out.append(reinterpret_cast<const char*>(buffer_.data() + offset), chunk);
        position_ += chunk;
        count -= chunk;
    }
    return true;
}

std::optional<std::uint32_t> ItemFileReader::readUint32() {
    // Every field of every record has one; most stand whole in the buffer.
    if (fill() && position_ + 4 <= bufferStart_ + bufferLength_) {
        const std::uint32_t value = DecodeLittleEndian32(buffer_.data() + (position_ - bufferStart_));
        position_ += 4;
        return value;
    }
    // The count straddles the window's end: at position 65534 of a window covering 0 to 65535, two
    // bytes come from it and two from the reload.
    std::string bytes;
    if (!appendBytes(4, bytes))
        return std::nullopt;
    return DecodeLittleEndian32(reinterpret_cast<const unsigned char*>(bytes.data()));
}

bool ItemFileReader::readUnits(std::uint32_t count, std::u16string& text) {
    std::string bytes;
    // Widened before doubling: in 32 bits, a count of 0x80000000 would wrap to 0 and pass the
    // length check.
    if (!appendBytes(std::uint64_t{count} * 2, bytes))
        return false;
    text = DecodeUtf16LittleEndian(bytes.data(), count);
    return true;
}

} // namespace fv
