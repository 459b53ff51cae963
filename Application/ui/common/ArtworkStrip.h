#pragma once

#include <QRectF>
#include <QString>
#include <QSvgRenderer>

class QPainter;

namespace fv::ui {

// A row of equally wide pictures in one of the program's SVG files (a bitmap strip of the handheld
// build). Each picture is drawn at the size of its target, so one file serves both pixel densities.
class ArtworkStrip {
  public:
    ArtworkStrip(const QString& resource, int images);

    int images() const { return images_; }
    // Draws picture index stretched over target.
    void draw(QPainter& painter, int index, const QRectF& target);

  private:
    QSvgRenderer renderer_;
    int images_;
};

} // namespace fv::ui
