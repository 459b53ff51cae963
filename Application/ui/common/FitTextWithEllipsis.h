#pragma once

#include <QString>

class QFontMetrics;

namespace fv::ui {

// The text as it fits into width pixels in the font: whole when every character fits with room for a
// "..." after it, otherwise cut before the first character that does not, spaces before the cut dropped,
// and "..." appended.
QString FitTextWithEllipsis(const QFontMetrics& metrics, const QString& text, int width);

} // namespace fv::ui
