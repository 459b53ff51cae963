#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace fv::ui {

// Keeps a page from being built for every step of quick navigation: the first request builds at once,
// later ones within the period are folded into one more build, for the latest state, at its end.
class PageThrottle : public QObject {
    Q_OBJECT
  public:
    PageThrottle(int periodMsecs, std::function<void()> rebuild, QObject* parent = nullptr);

    // True when the page may be built now; false when the build is deferred to the end of the period.
    bool admit();
    // Forgets a deferred build.
    void cancel();
    bool busy() const { return busy_; }

  private:
    QTimer timer_;
    std::function<void()> rebuild_;
    bool busy_ = false;
    bool pending_ = false;
};

} // namespace fv::ui
