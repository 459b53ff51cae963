#pragma once

#include <QImage>
#include <filesystem>

namespace fv::ui {

// A channel's favicon.ico as a picture of width by height pixels, its transparent pixels transparent;
// a null image when the file has no usable entry of that width.
QImage LoadIconPicture(const std::filesystem::path& path, int width, int height);

} // namespace fv::ui
