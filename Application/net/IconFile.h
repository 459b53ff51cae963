#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace fv {

// One icon as the channel tree and the progress window draw it: rows from the top, left to right.
// A pixel is 0xAARRGGBB; alpha is 255 except in 32-bit entries, which carry their own. A mask byte of 1
// marks a transparent pixel. Rows below the entry's own are black and transparent.
struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::vector<std::uint8_t> mask;
};

// Builds the icon of the first entry of an .ico file (favicon.ico) that is exactly width pixels wide,
// in an image of height rows: a cell taller than it is wide gets transparent rows below the icon.
// False, with icon emptied, for a missing, short or damaged file, a file that is not an icon, no entry of
// that width, or an entry that is not an uncompressed bitmap of 1, 4, 8, 16, 24 or 32 bits (a PNG entry).
bool loadIconFile(IconImage& icon, const std::filesystem::path& path, int width, int height);

} // namespace fv
