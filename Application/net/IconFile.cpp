#include "IconFile.h"

#include "bytes/LittleEndian.h"
#include "store/FileHandle.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <sys/types.h>

namespace fv {

namespace {

constexpr std::size_t kDirectoryHeaderSize = 6;
constexpr std::size_t kDirectoryEntrySize = 16;
constexpr std::size_t kBitmapHeaderSize = 40;
constexpr std::uint16_t kIconResourceType = 1;
constexpr std::uint32_t kUncompressed = 0;
// The format cannot describe a side longer than 256 pixels (a width byte of 0 stands for 256), so a
// larger bitmap header is damage, and nothing larger is ever allocated.
constexpr int kLargestSide = 256;

std::int32_t DecodeSigned32(const unsigned char* bytes) {
    return static_cast<std::int32_t>(DecodeLittleEndian32(bytes));
}

bool ReadBytes(std::FILE* file, unsigned char* buffer, std::size_t size) {
    return std::fread(buffer, 1, size, file) == size;
}

// The fields of a bitmap information header that decide how its bits are laid out.
struct BitmapLayout {
    int width = 0;
    int height = 0; // the colour part's rows: half the header's height, which counts the mask too
    int bitsPerPixel = 0;

    std::size_t colourCount() const { return bitsPerPixel < 16 ? std::size_t{1} << bitsPerPixel : 0; }
    // Every row of a bitmap is padded to a multiple of four bytes.
    std::size_t colourRowSize() const {
        return (static_cast<std::size_t>(bitsPerPixel * width) + 31) / 32 * 4;
    }
    std::size_t maskRowSize() const { return (static_cast<std::size_t>(width) + 31) / 32 * 4; }
};

bool DecodeBitmapHeader(const unsigned char* header, BitmapLayout& layout) {
    const std::int32_t width = DecodeSigned32(header + 4);
    const std::int32_t doubledHeight = DecodeSigned32(header + 8);
    const std::uint16_t bitsPerPixel = DecodeLittleEndian16(header + 14);
    // A PNG entry starts with its own signature where the header size should be.
    if (DecodeLittleEndian32(header) != kBitmapHeaderSize ||
        DecodeLittleEndian32(header + 16) != kUncompressed)
        return false;
    if (width < 1 || width > kLargestSide || doubledHeight < 2 || doubledHeight / 2 > kLargestSide)
        return false;
    switch (bitsPerPixel) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return false;
    }
    layout.width = width;
    layout.height = doubledHeight / 2;
    layout.bitsPerPixel = bitsPerPixel;
    return true;
}

std::uint32_t Opaque(unsigned red, unsigned green, unsigned blue) {
    return 0xFF000000u | red << 16 | green << 8 | blue;
}

// Colour table entries and direct pixels are stored blue, green, red.
std::uint32_t TableColour(const unsigned char* entry) {
    return Opaque(entry[2], entry[1], entry[0]);
}

// A 16-bit pixel holds five bits each of red, green and blue; they are widened to eight bits.
std::uint32_t Colour555(std::uint16_t value) {
    auto widen = [](unsigned fiveBits) { return fiveBits << 3 | fiveBits >> 2; };
    return Opaque(widen(value >> 10 & 31u), widen(value >> 5 & 31u), widen(value & 31u));
}

std::uint32_t PixelAt(const BitmapLayout& layout, const unsigned char* row, const unsigned char* table,
                      int x) {
    const auto column = static_cast<std::size_t>(x);
    switch (layout.bitsPerPixel) {
    case 16:
        return Colour555(DecodeLittleEndian16(row + 2 * column));
    case 24:
        return TableColour(row + 3 * column);
    case 32: {
        const unsigned char* pixel = row + 4 * column;
        return static_cast<std::uint32_t>(pixel[3]) << 24 | (TableColour(pixel) & 0x00FFFFFFu);
    }
    default: {
        // Indexed pixels are packed from the high bits of each byte.
        const auto bits = static_cast<std::size_t>(layout.bitsPerPixel);
        const std::size_t bitOffset = column * bits;
        const unsigned shift = static_cast<unsigned>(8 - bits - bitOffset % 8);
        const unsigned index = row[bitOffset / 8] >> shift & ((1u << bits) - 1);
        return TableColour(table + 4 * static_cast<std::size_t>(index));
    }
    }
}

} // namespace

bool loadIconFile(IconImage& icon, const std::filesystem::path& path, int width, int height) {
    icon = IconImage{};
    if (width < 1 || width > kLargestSide || height < 1 || height > kLargestSide)
        return false;
    FileHandle file = OpenFile(path, "rb");
    if (!file)
        return false;
    // Nothing is allocated for more bytes than the file holds.
    const std::uint64_t fileSize = OpenFileSize(file.get());

    std::array<unsigned char, kDirectoryHeaderSize> header{};
    if (!ReadBytes(file.get(), header.data(), header.size()))
        return false;
    const std::uint16_t entryCount = DecodeLittleEndian16(header.data() + 4);
    if (DecodeLittleEndian16(header.data()) != 0 ||
        DecodeLittleEndian16(header.data() + 2) != kIconResourceType || entryCount == 0)
        return false;

    if (fileSize < kDirectoryHeaderSize + kDirectoryEntrySize * entryCount)
        return false;
    std::vector<unsigned char> entries(kDirectoryEntrySize * entryCount);
    if (!ReadBytes(file.get(), entries.data(), entries.size()))
        return false;
    const unsigned char* entry = nullptr;
    for (std::size_t i = 0; i < entryCount && entry == nullptr; ++i) {
        if (entries[i * kDirectoryEntrySize] == width)
            entry = entries.data() + i * kDirectoryEntrySize;
    }
    if (entry == nullptr)
        return false;

    std::array<unsigned char, kBitmapHeaderSize> bitmapHeader{};
    BitmapLayout layout;
    const std::uint32_t imageOffset = DecodeLittleEndian32(entry + 12);
    if (fseeko(file.get(), static_cast<off_t>(imageOffset), SEEK_SET) != 0 ||
        !ReadBytes(file.get(), bitmapHeader.data(), bitmapHeader.size()) ||
        !DecodeBitmapHeader(bitmapHeader.data(), layout))
        return false;

    // The colour table, the colour rows and the mask rows follow the header in that order.
    const std::size_t tableSize = 4 * layout.colourCount();
    const auto rows = static_cast<std::size_t>(layout.height);
    const std::size_t dataSize = tableSize + rows * (layout.colourRowSize() + layout.maskRowSize());
    if (fileSize < std::uint64_t{imageOffset} + kBitmapHeaderSize + dataSize)
        return false;
    std::vector<unsigned char> data(dataSize);
    if (!ReadBytes(file.get(), data.data(), data.size()))
        return false;
    const unsigned char* table = data.data();
    const unsigned char* colourRows = table + tableSize;
    const unsigned char* maskRows = colourRows + rows * layout.colourRowSize();

    icon.width = layout.width;
    icon.height = height;
    const auto pixelCount = static_cast<std::size_t>(layout.width) * static_cast<std::size_t>(height);
    icon.pixels.assign(pixelCount, 0);
    icon.mask.assign(pixelCount, 1);
    const int shownRows = std::min(layout.height, height);
    for (int y = 0; y < shownRows; ++y) {
        // Bitmap rows are stored from the bottom up.
        const auto storedRow = static_cast<std::size_t>(layout.height - 1 - y);
        const unsigned char* colourRow = colourRows + storedRow * layout.colourRowSize();
        const unsigned char* maskRow = maskRows + storedRow * layout.maskRowSize();
        for (int x = 0; x < layout.width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(layout.width) + x;
            icon.pixels[at] = PixelAt(layout, colourRow, table, x);
            icon.mask[at] = static_cast<std::uint8_t>(maskRow[x / 8] >> (7 - x % 8) & 1);
        }
    }
    return true;
}

} // namespace fv
