#pragma once

#include "store/DisplayMetrics.h"

#include <QColor>
#include <QFont>
#include <QString>

class QPainter;

namespace fv::ui {

// The blue of the titles, and of the wizard's "Valid Channel".
inline const QColor kTitleBlue(0, 0, 156);

// The title at the top of a dialog, and of the main window in Manage Channels: the text in the font made
// bold, in the title blue, from (10, 5) within (240, 270), and a black line across the screen below it at
// 21 (lengths scaled for the screen).
void DrawScreenTitle(QPainter& painter, const DisplayMetrics& metrics, QFont font, const QString& title, int width);

} // namespace fv::ui
