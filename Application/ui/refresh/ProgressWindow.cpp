/*
 * Connects a refresh run on a worker thread to its panel on the GUI thread. The observer calls
 * store or clear the run pointer under the mutex and hand the panel work to the GUI thread, while
 * the other methods reach the run through that pointer and do nothing once it is null. The run's
 * end clears the pointer first, then waits until the panel is hidden and the connection check has
 * finished.
 */
#include "ProgressWindow.h"

#include "MessageBox.h"
#include "ProgressPanel.h"
#include "ui/common/GuiThread.h"
#include "ui/common/StringTable.h"

#include <QWidget>
#include <chrono>

namespace fv::ui {

ProgressWindow::ProgressWindow(QWidget& owner, const DisplayMetrics& metrics) : owner_(owner), metrics_(metrics) {}

ProgressWindow::~ProgressWindow() {
    // Deleted at once, not later, because the panel keeps a reference to this object. The QPointer
    // then reads null, so close() has just the check to wait for.
    delete panel_.data();
    close();
}

void ProgressWindow::showRun(RefreshRun& run) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        run_ = &run;
    }
    // Called with the run registry held: the window opens later, on its own thread.
    QMetaObject::invokeMethod(this, [this] { open(); }, Qt::QueuedConnection);
}

void ProgressWindow::runChanged(const RefreshRun&) {
    QMetaObject::invokeMethod(
        this, [this] {
            if (panel_ != nullptr)
                panel_->statusChanged();
        },
        Qt::QueuedConnection);
}

void ProgressWindow::runEnded(const RefreshRun&) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        run_ = nullptr;
    }
    // The mutex is already released here: the GUI thread may need it for a snapshot before it gets
    // to close(), and waiting with it held would deadlock.
    RunOnGuiThread(*this, [this] { close(); }, CallerWaits::UntilDone);
}

void ProgressWindow::open() {
    {
        // The run may have ended while this call was queued.
        std::lock_guard<std::mutex> lock(mutex_);
        if (run_ == nullptr)
            return;
    }
    if (panel_ == nullptr)
        panel_ = new ProgressPanel(*this, metrics_, owner_);
    panel_->showCentred();
}

void ProgressWindow::close() {
    // Later, not now: this may run inside one of the window's own handlers (a message box it opened). It
    // no longer reads the run either way.
    hide();
    // The check uses the run's fetcher, which goes with the run.
    if (connectionCheck_.valid())
        connectionCheck_.wait();
    connectionCheck_ = {};
}

void ProgressWindow::hide() {
    if (panel_ == nullptr)
        return;
    panel_->hide();
    panel_->deleteLater();
    panel_ = nullptr;
}

ProgressSnapshot ProgressWindow::snapshot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    ProgressSnapshot shot;
    if (run_ == nullptr)
        return shot;
    const RefreshStatus status = run_->status();
    shot.running = true;
    shot.title = QString::fromStdU16String(status.title);
    shot.iconPath = status.iconPath;
    shot.done = run_->doneCount();
    shot.target = run_->targetCount();
    shot.bytes = run_->fetcher().bytesReceived();
    shot.stopped = run_->cancelRequested();
    return shot;
}

void ProgressWindow::stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (run_ != nullptr)
        run_->requestCancel();
}

void ProgressWindow::closeHandles() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (run_ != nullptr)
        run_->fetcher().closeHandles();
}

void ProgressWindow::startConnectionCheck() {
    // The future stays valid until its result is taken or close() resets it, so checks never
    // overlap.
    if (connectionCheck_.valid())
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (run_ == nullptr)
        return;
    HttpFetcher* fetcher = &run_->fetcher();
    connectionCheck_ = std::async(std::launch::async, [fetcher] { return checkConnection(*fetcher, false); });
}

std::optional<ConnectionCheck> ProgressWindow::connectionCheckResult() {
    using namespace std::chrono_literals;
    if (!connectionCheck_.valid() || connectionCheck_.wait_for(0s) != std::future_status::ready)
        return std::nullopt;
    // Taking the result invalidates the future, which lets the next check start.
    return connectionCheck_.get();
}

void ProgressWindow::connectionLost() {
    stop();
    closeHandles();
    hide();
    ShowMessage(text(Text::ConnectionLost).toStdU16String(), text(Text::Title).toStdU16String(), MessageIcon::Error);
}

} // namespace fv::ui
