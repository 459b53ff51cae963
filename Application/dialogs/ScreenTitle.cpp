/*
 * Paints a heading and its rule, leaving the painter with the bold font and a black pen.
 */
#include "ScreenTitle.h"

#include <QPainter>

#include <algorithm>

namespace fv::ui {

void DrawScreenTitle(QPainter& painter, const DisplayMetrics& metrics, QFont font, const QString& title, int width) {
    const auto S = [&metrics](int n) { return Scale(metrics, n); };
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(kTitleBlue);
    painter.drawText(QRect(QPoint(S(10), S(5)), QPoint(S(240), S(270))), Qt::AlignLeft | Qt::AlignTop, title);
    painter.setPen(Qt::black);
    // The 640 minimum is in unscaled pixels, unlike the other lengths.
    painter.drawLine(0, S(21), std::max(640, width), S(21));
}

} // namespace fv::ui
