#pragma once

#include "DisplayMetrics.h"

#include <array>
#include <cstdint>

namespace fv {

// A rectangle in the main window's client coordinates.
struct PaneRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool operator==(const PaneRect&) const = default;
};

// Index of the portrait and landscape halves of every pair below.
inline constexpr int kPortrait = 0;
inline constexpr int kLandscape = 1;

using OrientationFlags = std::array<std::uint8_t, 2>;
using OrientationRects = std::array<PaneRect, 2>;

// The persisted geometry of one layout mode: 112 bytes of setting.conf, in this order. Reserved bytes
// are kept as read so that a file read and written back stays the same.
struct PaneLayout {
    OrientationFlags previewFirst{}; // 1: the preview takes the first pane (top, or left)
    std::array<std::uint8_t, 2> reserved0{};
    OrientationRects secondPane{};   // the pane below (or right of) the splitter
    OrientationFlags previewShown{}; // mode 2: 0 hides the preview; mode 1 keeps 1, 1
    std::array<std::uint8_t, 2> reserved1{};
    OrientationRects tree{}; // mode 1: the first pane; mode 2: the drop-down tree
    OrientationFlags reservedFlags0{};
    std::array<std::uint8_t, 2> reserved2{};
    OrientationRects list{}; // mode 2: the first pane; mode 1: only the item list's creation rectangle
    OrientationFlags reservedFlags1{};
    std::array<std::uint8_t, 2> reserved3{};

    bool operator==(const PaneLayout&) const = default;
};

inline constexpr int kPaneLayoutSize = 112;

// The layouts of a fresh start: the tree above (or left of) the preview in mode 1, the item list above
// the preview in mode 2.
PaneLayout DefaultTreeLayout(const DisplayMetrics& metrics);
PaneLayout DefaultListLayout(const DisplayMetrics& metrics);

} // namespace fv
