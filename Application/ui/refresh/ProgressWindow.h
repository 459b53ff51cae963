#pragma once

#include "ProgressPanel.h"
#include "net/Connection.h"
#include "net/RefreshRun.h"
#include "store/DisplayMetrics.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>

class QWidget;

namespace fv::ui {


// What the progress window shows of the run, copied whole so that the worker may go on meanwhile.
struct ProgressSnapshot {
    bool running = false; // false once the run has ended
    QString title;
    std::filesystem::path iconPath;
    std::int32_t done = 0;
    std::int32_t target = 0;
    std::int64_t bytes = 0;
    bool stopped = false;
};

// The progress window of a refresh run, drawn over the main window by the window's thread. The worker
// asks for it (at the start of a run, and again whenever another refresh is requested), and the run's
// end waits until it is gone, shown or hidden, so that it never reads a run that no longer exists. One
// window at most per run.
class ProgressWindow : public QObject, public RefreshRunObserver {
    Q_OBJECT
  public:
    ProgressWindow(QWidget& owner, const DisplayMetrics& metrics);
    ~ProgressWindow() override;

    void showRun(RefreshRun& run) override;
    void runChanged(const RefreshRun& run) override;
    void runEnded(const RefreshRun& run) override;

    // The window on the screen, or null while it is hidden or closed. A new request for the window while
    // it is shown keeps the one there.
    ProgressPanel* panel() const { return panel_; }

    // For the window: the run as it stands, the stop button, the fetcher's handles after a stop, "Hide".
    ProgressSnapshot snapshot() const;
    void stop();
    void closeHandles();
    void hide();
    // The connection watch: a check off the window's thread (a check through a proxy can take seconds);
    // its result once it has come, once.
    void startConnectionCheck();
    std::optional<ConnectionCheck> connectionCheckResult();
    // The run was stopped because the connection went: the window closes and says so.
    void connectionLost();

  private:
    void open();
    void close();

    QWidget& owner_;
    DisplayMetrics metrics_;
    mutable std::mutex mutex_; // guards run_: the worker ends the run while the window reads it
    RefreshRun* run_ = nullptr;
    QPointer<ProgressPanel> panel_;
    std::future<ConnectionCheck> connectionCheck_;
};

} // namespace fv::ui
