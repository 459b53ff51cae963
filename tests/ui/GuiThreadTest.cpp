// Work handed to the window's thread runs there, at once from that thread and queued from any other.

#include "dialogs/ResponsiveWait.h"
#include "ui/common/GuiThread.h"

#include <QObject>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace {

using namespace fv::ui;

TEST(GuiThreadTest, OnTheWindowsThreadWorkRunsAtOnce) {
    QObject owner;
    for (const CallerWaits waits : {CallerWaits::No, CallerWaits::UntilDone}) {
        bool ran = false;
        RunOnGuiThread(owner, [&ran] { ran = true; }, waits);
        EXPECT_TRUE(ran);
    }
}

TEST(GuiThreadTest, FromAWorkerWorkRunsOnTheWindowsThreadWhileItAnswers) {
    QObject owner;
    QThread* const guiThread = QThread::currentThread();
    std::atomic<QThread*> waitedOn{nullptr};
    std::atomic<QThread*> queuedOn{nullptr};
    std::atomic<bool> answeredBeforeReturn{false};
    auto worker = std::async(std::launch::async, [&] {
        RunOnGuiThread(owner, [&] { waitedOn = QThread::currentThread(); }, CallerWaits::UntilDone);
        // The caller that waits finds the work done when it goes on.
        answeredBeforeReturn = waitedOn.load() != nullptr;
        RunOnGuiThread(owner, [&] { queuedOn = QThread::currentThread(); }, CallerWaits::No);
    });
    WaitResponsively(
        [&] {
            return worker.wait_for(std::chrono::milliseconds(20)) == std::future_status::ready &&
                   queuedOn.load() != nullptr;
        },
        QEventLoop::AllEvents);
    EXPECT_TRUE(answeredBeforeReturn);
    EXPECT_EQ(waitedOn.load(), guiThread);
    EXPECT_EQ(queuedOn.load(), guiThread);
}

} // namespace
