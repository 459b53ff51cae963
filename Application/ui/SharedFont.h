#pragma once

#include "store/DisplayMetrics.h"

#include <QFont>

namespace fv::ui {

// The program's "Tahoma" of height Scale(13), which the tree and the dialogs share. Fontconfig finds the
// face when it knows one; otherwise the copy that Debian's fonts-wine puts beside Wine is registered, and
// without it the face falls back to DejaVu Sans.
QFont SharedFont(const DisplayMetrics& metrics, int height = 13, bool bold = false);

} // namespace fv::ui
