/*
 * Turns a left press held still, or a right press, on one widget into the triggered signal with
 * the point of the press. As an event filter it sees the mouse events first: a press stores the
 * point, movement or release stops the timer, and held_ records that the gesture fired, so that
 * the release is kept from the widget.
 */
#include "TapAndHold.h"

#include <QMouseEvent>
#include <QWidget>

namespace fv::ui {
namespace {

constexpr int kHoldMsecs = 500;
constexpr int kStillPixels = 8;

} // namespace

TapAndHold::TapAndHold(QWidget& widget) : QObject(&widget), widget_(widget) {
    timer_.setSingleShot(true);
    timer_.setInterval(kHoldMsecs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        held_ = true;
        emit triggered(pressPoint_);
    });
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
            // The point is captured by value, as another press could overwrite pressPoint_ before
            // the queued call runs.
            QTimer::singleShot(0, this, [this, point = pressPoint_] { emit triggered(point); });
            break;
        }
        if (mouse->button() == Qt::LeftButton)
            timer_.start();
        break;
    }
    case QEvent::MouseMove:
        // A shift of (5, 3) has length 8 and keeps the hold alive; (5, 4) gives 9 and cancels it.
        if (timer_.isActive() &&
            (static_cast<QMouseEvent*>(event)->position().toPoint() - pressPoint_).manhattanLength() >
                kStillPixels)
            timer_.stop();
        break;
    case QEvent::MouseButtonRelease:
        timer_.stop();
        // The release of a hold belongs to the menu it opened.
        return held_;
    default:
        break;
    }
    return false;
}

} // namespace fv::ui
