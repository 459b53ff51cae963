#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <utility>

namespace fv::ui {

// Whether a caller on another thread waits until the work handed to the window's thread has run.
enum class CallerWaits { No, UntilDone };

// Runs work on the thread of owner (the window's thread): at once when the caller is on it, else queued
// there. A caller that waits (a worker that needs an answer, or a result shown before it goes on) must not
// be a thread that the window's thread waits for itself.
template <typename Work> void RunOnGuiThread(QObject& owner, Work&& work, CallerWaits waits) {
    if (QThread::currentThread() == owner.thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(&owner, std::forward<Work>(work),
                              waits == CallerWaits::UntilDone ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

} // namespace fv::ui
