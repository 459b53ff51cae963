#include "RefreshController.h"

#include "dialogs/ResponsiveWait.h"
#include "ui/common/Commands.h"
#include "ui/common/GuiThread.h"

#include <chrono>

namespace fv::ui {

using namespace std::chrono_literals;

namespace {

// The run holds the catalogue while it tells of a channel: the index names the channel only then.
std::u16string ChannelName(const ChannelCatalogue& catalogue, std::int32_t index) {
    const ChannelRecord& channel = catalogue.channels[static_cast<std::size_t>(index)];
    return channel.title.empty() ? channel.url : channel.title;
}

} // namespace

RefreshController::RefreshController(ChannelCatalogue& catalogue, RefreshRunObserver* observer)
    : catalogue_(catalogue), observer_(observer) {}

RefreshController::~RefreshController() {
    deliver = nullptr;
    deliverFailure = nullptr;
    deliverNewItems = nullptr;
    stopAndWait();
}

bool RefreshController::workerRunning() const {
    return worker_.valid() && worker_.wait_for(0s) != std::future_status::ready;
}

bool RefreshController::start(const RefreshRequest& request) {
    if (refreshing_) {
        showCurrentRun(request.background || !visible_);
        return false;
    }
    // Taken first: a request that arrives while the last worker finishes is shown the new run.
    refreshing_ = true;
    // A worker that has reported its end may still be saving the channels.
    waitForWorker(false);
    {
        CatalogueLock lock(catalogue_.structureLock);
        catalogue_.refreshRequest = request;
    }
    worker_ = startRefreshThread(catalogue_, *this, observer_);
    return true;
}

void RefreshController::stopAndWait() {
    waitForWorker(true);
}

void RefreshController::waitForWorker(bool cancel) {
    WaitResponsively(
        [this, cancel] {
            if (!workerRunning())
                return true;
            // Asked again until the worker ends: a run still connecting has no cancel byte yet.
            if (cancel)
                cancelCurrentRun();
            return worker_.wait_for(20ms) == std::future_status::ready;
        },
        QEventLoop::AllEvents);
    if (worker_.valid())
        worker_.get();
}

void RefreshController::postCommand(std::uint16_t command, std::int32_t parameter) {
    QMetaObject::invokeMethod(this, [this, command, parameter] { handle(command, parameter); },
                              Qt::QueuedConnection);
}

std::int32_t RefreshController::sendCommand(std::uint16_t command, std::int32_t parameter) {
    std::int32_t answer = 0;
    RunOnGuiThread(*this, [this, command, parameter, &answer] { answer = handle(command, parameter); },
                   CallerWaits::UntilDone);
    return answer;
}

void RefreshController::channelFailed(std::int32_t index, std::u16string_view reason) {
    std::u16string title = ChannelName(catalogue_, index);
    QMetaObject::invokeMethod(
        this,
        [this, title = std::move(title), text = std::u16string(reason)] {
            if (deliverFailure)
                deliverFailure(title, text);
        },
        Qt::QueuedConnection);
}

void RefreshController::channelGotNewItems(std::int32_t index, std::int32_t count) {
    QMetaObject::invokeMethod(
        this,
        [this, title = ChannelName(catalogue_, index), count] {
            if (deliverNewItems)
                deliverNewItems(title, count);
        },
        Qt::QueuedConnection);
}

std::int32_t RefreshController::handle(std::uint16_t command, std::int32_t parameter) {
    if (command == command::RefreshFinished)
        refreshing_ = false;
    return deliver ? deliver(command, parameter) : 0;
}

} // namespace fv::ui
