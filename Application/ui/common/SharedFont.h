#pragma once

#include "store/DisplayMetrics.h"

#include <QFont>

namespace fv::ui {

// The program's "Tahoma" of height Scale(13), which the tree and the dialogs share. Fontconfig finds the
// face when it knows one; otherwise the copy that Debian's fonts-wine puts beside Wine is registered, and
// without it the face falls back to DejaVu Sans.
QFont SharedFont(const DisplayMetrics& metrics, int height = 13, bool bold = false);

// Makes the shared font the program's default, so that every window takes the screen's scale: menus,
// context menus, message boxes, the reader and the help are windows of their own, which do not inherit
// the main window's font.
void UseSharedFontEverywhere(const DisplayMetrics& metrics);

} // namespace fv::ui
