#pragma once

#include "DisplayMetrics.h"

#include <string_view>

namespace fv {

// The handheld screens the programs can stand for, named by FEEDVOLTA_PROFILE: qvga 240x320 at 96 dpi,
// vga 480x640 at 192 dpi, square 240x240, landscape 320x240. The window opens at that size; a program
// without a window lays its stored defaults out for the same screen, so that the window finds them fit.
struct ScreenProfile {
    std::string_view name;
    int width;
    int height;
    int dpi;
};

// The profile of that name; vga for an empty or unknown name, and known false for an unknown one.
const ScreenProfile& ScreenProfileNamed(std::string_view name, bool* known = nullptr);

// The name FEEDVOLTA_PROFILE holds; empty when it is not set.
std::string_view ScreenProfileNameFromEnvironment();

inline DisplayMetrics MetricsOf(const ScreenProfile& profile) {
    return ComputeDisplayMetrics(profile.width, profile.height, profile.dpi);
}

} // namespace fv
