#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace fv::ui {

// SIGTERM and SIGINT end the program through its own shut-down sequence: the signal handler only writes
// a byte to a pipe, and the window's thread reads it and calls requested.
class ShutdownSignals : public QObject {
    Q_OBJECT
  public:
    explicit ShutdownSignals(std::function<void()> requested);
    ~ShutdownSignals() override;
    ShutdownSignals(const ShutdownSignals&) = delete;
    ShutdownSignals& operator=(const ShutdownSignals&) = delete;

  private:
    std::function<void()> requested_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace fv::ui
