#pragma once

namespace fv {

// Facts about the screen, taken once by the program that draws. The default is the handheld's
// 240x320 portrait screen at 96 dpi, which is also what a program without a window lays out for.
struct DisplayMetrics {
    bool highResolution = false; // the screen is wider than 400 pixels
    bool square = false;         // width equals height
    bool lowDpi = false;         // below 100 logical pixels per inch on a high-resolution screen
};

inline DisplayMetrics ComputeDisplayMetrics(int screenWidth, int screenHeight, int logicalDpiX) {
    DisplayMetrics metrics;
    metrics.highResolution = screenWidth > 400;
    metrics.square = screenWidth == screenHeight;
    metrics.lowDpi = metrics.highResolution && logicalDpiX < 100;
    return metrics;
}

// Lengths that follow the pixel density: doubled on a high-resolution screen unless it is a low-dpi one.
inline int Scale(const DisplayMetrics& metrics, int n) {
    return metrics.highResolution && !metrics.lowDpi ? 2 * n : n;
}

// Lengths that follow the screen size: doubled on every high-resolution screen.
inline int ScaleRes(const DisplayMetrics& metrics, int n) {
    return metrics.highResolution ? 2 * n : n;
}

} // namespace fv
