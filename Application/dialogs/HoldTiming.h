#pragma once

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QObject>
#include <QTimer>

#include <functional>

namespace fv::ui {

// The stylus held down and still this long is a tap-and-hold; moved farther it is a drag.
inline constexpr int kHoldMsecs = 500;
inline constexpr int kStillPixels = 8;

// When a press becomes a tap-and-hold, for the channel tree, the item list and the edit fields alike. A
// press and its release are told apart by the times the events carry, not by when the window got to
// them: a window busy between the two finds the release waiting and a plain click stays a click. While
// the stylus is still down the hold is reported once its time is over; a timer that comes late (the window
// was busy) first lets the events waiting behind it in, so that a release among them decides instead.
class HoldTiming : public QObject {
  public:
    // held is called when the press in progress becomes a hold.
    HoldTiming(QObject* parent, std::function<void()> held) : QObject(parent), held_(std::move(held)) {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { timeUp(); });
    }

    void pressed(const QMouseEvent& press) {
        pressTime_ = press.timestamp();
        sincePress_.start();
        graceGiven_ = false;
        timer_.start(kHoldMsecs);
    }
    // The press moved away or ended otherwise: no hold.
    void cancel() { timer_.stop(); }
    bool pending() const { return timer_.isActive(); }

    // At the release: whether the press lasted as long as a hold (by the events' own times). A hold not
    // reported yet is reported now.
    bool released(const QMouseEvent& release) {
        const bool wasPending = timer_.isActive();
        timer_.stop();
        if (!wasPending || static_cast<qint64>(release.timestamp() - pressTime_) < kHoldMsecs)
            return false;
        held_();
        return true;
    }

  private:
    // Later than this past its time, a timer may have input waiting behind it.
    static constexpr int kLateMsecs = 20;

    void timeUp() {
        if (!graceGiven_ && sincePress_.elapsed() > kHoldMsecs + kLateMsecs) {
            graceGiven_ = true;
            timer_.start(kLateMsecs);
            return;
        }
        held_();
    }

    std::function<void()> held_;
    QTimer timer_;
    QElapsedTimer sincePress_;
    quint64 pressTime_ = 0;
    bool graceGiven_ = false;
};

} // namespace fv::ui
