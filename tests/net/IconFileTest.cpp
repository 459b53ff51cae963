/*
 * Builds icon files in memory, writes them to a temporary directory and checks what the loader
 * makes of them, pixel by pixel. One small type both encodes a bitmap and predicts the decoded
 * colours and mask, so the two must change together; a file written by hand guards against an
 * error that encoder and decoder share. The remaining tests choose between entries, pad a taller
 * cell, and cut or patch a good file to see it refused and the image emptied.
 */
#include "net/IconFile.h"

#include "TempDir.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fv {
namespace {

// Low byte first, as icon files store numbers: 0x1234 becomes 34 12. Bits above the sixteenth are
// dropped.
void Append16(std::string& out, unsigned value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8 & 0xFF));
}

void Append32(std::string& out, std::uint32_t value) {
    Append16(out, value & 0xFFFF);
    Append16(out, value >> 16);
}

// One bitmap entry of an icon file; pixel colours and mask bits follow fixed patterns of (x, y), y from
// the top, so that every decoded pixel can be checked.
struct Entry {
    int side;
    int bitsPerPixel;

    // The size of the colour table: 2, 16 or 256 entries for 1, 4 or 8 bits. From 16 bits on it is
    // 0, so no table is written, and index() must not be called because it would divide by zero.
    int colours() const { return bitsPerPixel < 16 ? 1 << bitsPerPixel : 0; }
    // Green is 255 - index, so no two entries share a colour and a wrong index always shows. Entry
    // 1 is 0xFF25FE0B.
    std::uint32_t tableColour(int index) const {
        return 0xFF000000u | static_cast<std::uint32_t>(index * 37 % 256) << 16 |
               static_cast<std::uint32_t>(255 - index) << 8 | static_cast<std::uint32_t>(index * 11 % 256);
    }
    int index(int x, int y) const { return (x * 3 + y * 5) % colours(); }
    std::uint32_t expectedPixel(int x, int y) const {
        const auto r = static_cast<std::uint32_t>(x * 16 % 256), g = static_cast<std::uint32_t>(y * 8 % 256);
        switch (bitsPerPixel) {
        // Red is a multiple of 16 and green of 8, so five bits hold them without loss. Widening
        // copies the top bits into the low ones: red 240 is stored as 30 and comes back as 240 | 7
        // = 247.
        case 16: // five bits per channel, widened back to eight
            return 0xFF000000u | (r | r >> 5) << 16 | (g | g >> 5) << 8 | 0xFF;
        case 24:
            return 0xFF000000u | r << 16 | g << 8 | 0x5A;
        // Only this depth stores an alpha value, which must survive decoding as it is; the others
        // come out fully opaque.
        case 32:
            return static_cast<std::uint32_t>((x + y) * 8 % 256) << 24 | r << 16 | g << 8 | 0x5A;
        default:
            return tableColour(index(x, y));
        }
    }
    // The diagonal and the left column: turning the rows or the bits round would move them, so a
    // flipped mask is noticed.
    bool transparent(int x, int y) const { return x == y || x == 0; }

    // Lays out the header, the colour table if there is one, all colour rows and then all mask
    // rows.
    std::string bitmap() const {
        std::string out;
        Append32(out, 40);
        Append32(out, static_cast<std::uint32_t>(side));
        // The height counts the colour rows and the mask rows together, hence twice the side.
        Append32(out, static_cast<std::uint32_t>(2 * side));
        Append16(out, 1);
        Append16(out, static_cast<unsigned>(bitsPerPixel));
        // The rest of the 40-byte header. The zeros include the compression field, which marks the
        // bitmap as uncompressed.
        out.append(24, '\0');
        for (int i = 0; i < colours(); ++i) {
            const std::uint32_t colour = tableColour(i);
            out += {static_cast<char>(colour & 0xFF), static_cast<char>(colour >> 8 & 0xFF),
                    static_cast<char>(colour >> 16 & 0xFF), '\0'};
        }
        // Rows are padded to a multiple of four bytes: 16 pixels of 24 bits are 384 bits, or 48
        // bytes, while 16 pixels of 1 bit need 2 bytes and take 4.
        const std::size_t colourRow = (static_cast<std::size_t>(bitsPerPixel * side) + 31) / 32 * 4;
        const std::size_t maskRow = (static_cast<std::size_t>(side) + 31) / 32 * 4;
        std::string colourBits, maskBits;
        // Rows are stored from the bottom up, so the last one comes first.
        for (int y = side - 1; y >= 0; --y) {
            std::string row(colourRow, '\0'), mask(maskRow, '\0');
            for (int x = 0; x < side; ++x) {
                const std::uint32_t pixel = expectedPixel(x, y);
                const auto blue = static_cast<char>(pixel & 0xFF),
                           green = static_cast<char>(pixel >> 8 & 0xFF),
                           red = static_cast<char>(pixel >> 16 & 0xFF);
                const auto at = static_cast<std::size_t>(x);
                if (bitsPerPixel == 16) {
                    // Five bits each for red, green and blue from the top down, with the highest
                    // bit left at zero.
                    const unsigned value =
                        (pixel >> 19 & 31) << 10 | (pixel >> 11 & 31) << 5 | (pixel >> 3 & 31);
                    row[2 * at] = static_cast<char>(value & 0xFF);
                    row[2 * at + 1] = static_cast<char>(value >> 8);
                } else if (bitsPerPixel >= 24) {
                    const std::size_t bytes = static_cast<std::size_t>(bitsPerPixel / 8);
                    row[bytes * at] = blue;
                    row[bytes * at + 1] = green;
                    row[bytes * at + 2] = red;
                    if (bytes == 4)
                        row[bytes * at + 3] = static_cast<char>(pixel >> 24);
                } else {
                    const std::size_t bit = at * static_cast<std::size_t>(bitsPerPixel);
                    // The leftmost pixel takes the high bits. With 4 bits, pixel 0 is shifted by 4
                    // and pixel 1 by 0, and both share byte 0.
                    row[bit / 8] = static_cast<char>(
                        row[bit / 8] | index(x, y) << (8 - bitsPerPixel - static_cast<int>(bit % 8)));
                }
                if (transparent(x, y))
                    mask[at / 8] = static_cast<char>(mask[at / 8] | 0x80 >> (at % 8));
            }
            colourBits += row;
            maskBits += mask;
        }
        return out + colourBits + maskBits;
    }
};

std::string IconFile(const std::vector<Entry>& entries) {
    std::string out;
    Append16(out, 0);
    Append16(out, 1);
    Append16(out, static_cast<unsigned>(entries.size()));
    std::string bitmaps;
    // The first bitmap follows the 6-byte file header and 16 bytes for each entry, so with two
    // entries it starts at 38. Each later one starts where the one before ends.
    std::size_t offset = 6 + 16 * entries.size();
    for (const Entry& entry : entries) {
        const std::string bitmap = entry.bitmap();
        out += {static_cast<char>(entry.side), static_cast<char>(entry.side), '\0', '\0'};
        Append16(out, 1);
        Append16(out, static_cast<unsigned>(entry.bitsPerPixel));
        Append32(out, static_cast<std::uint32_t>(bitmap.size()));
        Append32(out, static_cast<std::uint32_t>(offset));
        offset += bitmap.size();
        bitmaps += bitmap;
    }
    return out + bitmaps;
}

class IconFileTest : public testing::Test {
  protected:
    bool load(std::string_view bytes, int width, int height) {
        // Every load rewrites the same file and reuses the same image, so a failed load can be
        // seen to clear what an earlier one left.
        WriteFileBytes(path_, bytes);
        return loadIconFile(icon_, path_, width, height);
    }
    std::uint32_t pixel(int x, int y) const {
        // at() throws on a wrong size instead of reading past the end. Rows run from the top down.
        return icon_.pixels.at(static_cast<std::size_t>(y * icon_.width + x));
    }
    int mask(int x, int y) const { return icon_.mask.at(static_cast<std::size_t>(y * icon_.width + x)); }

    void expectEntry(const Entry& entry) {
        // A failed assertion leaves only this helper, not the test that called it. The height is
        // not compared here, because a cell may be taller than its entry.
        ASSERT_EQ(icon_.width, entry.side);
        ASSERT_EQ(icon_.pixels.size(), static_cast<std::size_t>(icon_.width * icon_.height));
        ASSERT_EQ(icon_.mask.size(), icon_.pixels.size());
        for (int y = 0; y < entry.side; ++y) {
            for (int x = 0; x < entry.side; ++x) {
                ASSERT_EQ(pixel(x, y), entry.expectedPixel(x, y)) << "at " << x << "," << y;
                ASSERT_EQ(mask(x, y), entry.transparent(x, y) ? 1 : 0) << "at " << x << "," << y;
            }
        }
    }

    TempDir dir_;
    // Built from dir_, which therefore has to be declared before it.
    std::filesystem::path path_ = dir_ / "favicon.ico";
    IconImage icon_;
};

TEST_F(IconFileTest, DecodesEveryBitDepthPixelByPixel) {
    for (Entry entry : {Entry{16, 1}, Entry{16, 4}, Entry{16, 8}, Entry{16, 16}, Entry{16, 24}, Entry{16, 32},
                        Entry{32, 4}, Entry{32, 32}}) {
        SCOPED_TRACE(testing::Message()
                     << entry.side << "x" << entry.side << " " << entry.bitsPerPixel << "-bit");
        ASSERT_TRUE(load(IconFile({entry}), entry.side, entry.side));
        EXPECT_EQ(icon_.height, entry.side);
        expectEntry(entry);
    }
}

// Written byte by byte, apart from the pattern builder: the top row is stored last, the leftmost pixel
// sits in the high bit, and a set mask bit is a transparent pixel.
TEST_F(IconFileTest, ReadsRowsFromTheBottomAndBitsFromTheHighEnd) {
    // The lengths are given explicitly because these strings contain zero bytes, at which a plain
    // literal would be cut off.
    std::string bytes("\0\0\1\0\1\0", 6);
    bytes += std::string("\x10\x10\0\0\1\0\1\0", 8);
    // The size of the bitmap: a header of 40, two table colours of 4 bytes, and 16 rows of 4 bytes
    // each for colours and for the mask, 176 in all. It begins at 6 + 16 = 22.
    Append32(bytes, 40 + 8 + 64 + 64);
    Append32(bytes, 22);
    Append32(bytes, 40);
    Append32(bytes, 16);
    Append32(bytes, 32);
    Append16(bytes, 1);
    Append16(bytes, 1);
    bytes.append(24, '\0');
    bytes += std::string("\0\0\0\0\xFF\xFF\xFF\0", 8); // black, white
    std::string colourBits(64, '\0'), maskBits(64, '\0');
    colourBits[15 * 4] = '\x80'; // stored last: the top row, its first pixel white
    maskBits[1] = '\x01';        // stored first: the bottom row, its last pixel transparent
    bytes += colourBits + maskBits;

    ASSERT_TRUE(load(bytes, 16, 16));
    EXPECT_EQ(pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(1, 0), 0xFF000000u);
    EXPECT_EQ(pixel(0, 15), 0xFF000000u);
    EXPECT_EQ(mask(15, 15), 1);
    EXPECT_EQ(mask(14, 15), 0);
    EXPECT_EQ(mask(15, 0), 0);
    EXPECT_EQ(mask(0, 0), 0);
}

TEST_F(IconFileTest, TakesTheFirstEntryOfTheRequestedWidthOnly) {
    // Two entries are 16 wide. The 4-bit one comes first and must win, although the later one has
    // more colours.
    const Entry large{32, 8}, small{16, 4}, other{16, 32};
    const std::string icon = IconFile({large, small, other});
    ASSERT_TRUE(load(icon, 16, 16));
    expectEntry(small);
    ASSERT_TRUE(load(icon, 32, 32));
    expectEntry(large);
    EXPECT_FALSE(load(icon, 24, 24));

    // A site that offers only a large icon keeps the default one.
    const std::string only48 = IconFile({Entry{48, 32}});
    EXPECT_FALSE(load(only48, 16, 17));
    EXPECT_FALSE(load(only48, 32, 34));
    // The 32-pixel icon loaded above must not linger after a refusal.
    EXPECT_TRUE(icon_.pixels.empty());
    EXPECT_EQ(icon_.width, 0);
}

TEST_F(IconFileTest, RowsBelowTheIconInATallerCellAreTransparent) {
    const Entry entry{16, 8};
    // The entry fills rows 0 to 15 of the cell; row 16 is added by the loader.
    ASSERT_TRUE(load(IconFile({entry}), 16, 17));
    EXPECT_EQ(icon_.height, 17);
    expectEntry(entry);
    for (int x = 0; x < 16; ++x) {
        EXPECT_EQ(mask(x, 16), 1);
        EXPECT_EQ(pixel(x, 16), 0u);
    }
}

TEST_F(IconFileTest, EveryTruncationIsRefused) {
    // The wanted entry is the last, so its mask ends the file and even a cut of one byte takes
    // something it needs.
    const std::string icon = IconFile({Entry{32, 1}, Entry{16, 4}});
    ASSERT_TRUE(load(icon, 16, 16));
    for (std::size_t size = 0; size < icon.size(); ++size)
        ASSERT_FALSE(load(icon.substr(0, size), 16, 16)) << "cut at " << size;
    EXPECT_TRUE(icon_.pixels.empty());
}

TEST_F(IconFileTest, RefusesWhatIsNotAnUncompressedIconBitmap) {
    const std::string icon = IconFile({Entry{16, 8}});
    const std::size_t header = 22;
    // Overwrites as many bytes as it is given, so the length and all other offsets stay as they
    // were and only the patched field is wrong.
    auto patched = [&](std::size_t at, std::string_view bytes) {
        std::string copy = icon;
        copy.replace(at, bytes.size(), bytes);
        return copy;
    };
    std::string png = icon.substr(0, header) + "\x89PNG\r\n\x1A\n" + std::string(200, '\0');
    // At over 4000 bytes the page is longer than the valid icon, so it cannot be refused merely
    // for being short.
    std::string page = "<!DOCTYPE html><html><head><title>404 Not Found</title></head><body>" +
                       std::string(4000, ' ') + "</body></html>";
    // Offsets below 22 patch the file header or the directory entry, the others the bitmap header.
    // Numbers are low byte first: the width reads 65792, the height 65536, the negative height -32
    // and the image offset 2147483647, which a careless sum could overflow.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"an HTML error page", page},
        {"an empty file", ""},
        {"no entries", patched(4, std::string("\0\0", 2))},
        {"a cursor", patched(2, std::string("\2\0", 2))},
        {"a PNG entry", png},
        {"a compressed bitmap", patched(header + 16, std::string("\1\0\0\0", 4))},
        {"a bitmap header of another size", patched(header, std::string("\x6C\0\0\0", 4))},
        {"2 bits per pixel", patched(header + 14, std::string("\2\0", 2))},
        {"a width beyond the format", patched(header + 4, std::string("\0\1\1\0", 4))},
        {"a height beyond the format", patched(header + 8, std::string("\0\0\1\0", 4))},
        {"a negative height", patched(header + 8, std::string("\xE0\xFF\xFF\xFF", 4))},
        {"an image offset past the end", patched(18, std::string("\xFF\xFF\xFF\x7F", 4))},
    };
    for (const auto& [what, bytes] : cases)
        EXPECT_FALSE(load(bytes, 16, 16)) << what;

    // Fills the image first, so that the missing file can be seen to empty it.
    ASSERT_TRUE(load(icon, 16, 16));
    EXPECT_FALSE(loadIconFile(icon_, dir_ / "missing.ico", 16, 16));
    EXPECT_TRUE(icon_.pixels.empty());
    EXPECT_TRUE(icon_.mask.empty());
}

} // namespace
} // namespace fv
