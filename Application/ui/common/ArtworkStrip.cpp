#include "ArtworkStrip.h"

#include <QPainter>

namespace fv::ui {

ArtworkStrip::ArtworkStrip(const QString& resource, int images) : renderer_(resource), images_(images) {}

void ArtworkStrip::draw(QPainter& painter, int index, const QRectF& target) {
    const QSize whole = renderer_.defaultSize();
    const qreal width = static_cast<qreal>(whole.width()) / images_;
    renderer_.setViewBox(QRectF(width * index, 0, width, whole.height()));
    // The renderer draws the neighbouring pictures too, outside the target.
    painter.save();
    painter.setClipRect(target, Qt::IntersectClip);
    renderer_.render(&painter, target);
    painter.restore();
}

} // namespace fv::ui
