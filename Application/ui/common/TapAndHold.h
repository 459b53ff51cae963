#pragma once

#include "dialogs/HoldTiming.h"

#include <QObject>
#include <QPoint>

class QWidget;

namespace fv::ui {

// Tap-and-hold on a widget: the stylus (the left button) held still for half a second (HoldTiming), or a
// right click. It reports the point in the widget's coordinates; the release that ends a hold is no tap.
class TapAndHold : public QObject {
    Q_OBJECT
  public:
    explicit TapAndHold(QWidget& widget);

    // Whether the press in progress (or just released) became a hold.
    bool held() const { return held_; }

  signals:
    void triggered(QPoint point);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget& widget_;
    HoldTiming timing_;
    QPoint pressPoint_;
    bool held_ = false;
};

} // namespace fv::ui
