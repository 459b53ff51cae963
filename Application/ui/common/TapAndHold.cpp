/*
 * Watches a widget's mouse events through an event filter and emits triggered for a long left
 * press or a right click. A press records its point and starts the timing, movement may cancel it,
 * and the release is swallowed if a hold came of it. The filter is a child of the widget and so
 * goes with it.
 */
#include "TapAndHold.h"

#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

namespace fv::ui {

TapAndHold::TapAndHold(QWidget& widget)
    : QObject(&widget), widget_(widget), timing_(this, [this] {
          // Set before the signal, so that a slot that asks held() already gets true.
          held_ = true;
          emit triggered(pressPoint_);
      }) {
    widget.installEventFilter(this);
}

bool TapAndHold::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &widget_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        held_ = false;
        pressPoint_ = mouse->position().toPoint();
        if (mouse->button() == Qt::RightButton) {
            // The press selects as a tap does; the menu opens once it has.
            held_ = true;
            // The point is copied, because another press could overwrite pressPoint_ before the
            // event loop gets here.
            QTimer::singleShot(0, this, [this, point = pressPoint_] { emit triggered(point); });
            break;
        }
        if (mouse->button() == Qt::LeftButton)
            timing_.pressed(*mouse);
        break;
    }
    case QEvent::MouseMove:
        // The distance is the sum of both axes, measured from the press: 3 pixels across and 4
        // down count as 7.
        if (timing_.pending() &&
            (static_cast<QMouseEvent*>(event)->position().toPoint() - pressPoint_).manhattanLength() >
                kStillPixels)
            timing_.cancel();
        break;
    case QEvent::MouseButtonRelease:
        timing_.released(*static_cast<QMouseEvent*>(event));
        // The release of a hold belongs to the menu it opened.
        return held_;
    default:
        break;
    }
    return false;
}

} // namespace fv::ui
