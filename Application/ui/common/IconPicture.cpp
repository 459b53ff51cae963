/*
 * Reads an icon file and merges its colours and its mask, both stored row by row, into one ARGB
 * image.
 */
#include "IconPicture.h"

#include "net/IconFile.h"

namespace fv::ui {

QImage LoadIconPicture(const std::filesystem::path& path, int width, int height) {
    IconImage icon;
    if (!loadIconFile(icon, path, width, height))
        return {};
    QImage picture(icon.width, icon.height, QImage::Format_ARGB32);
    for (int y = 0; y < icon.height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < icon.width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(icon.width) +
                                   static_cast<std::size_t>(x);
            // Any nonzero mask entry makes the pixel fully transparent; otherwise the colour is
            // copied unchanged. In an icon 16 wide, x 3 of row 2 is entry 35.
            row[x] = icon.mask[at] != 0 ? qRgba(0, 0, 0, 0) : icon.pixels[at];
        }
    }
    return picture;
}

} // namespace fv::ui
