#pragma once

#include "net/RefreshChannels.h"
#include "store/Catalogue.h"

#include <QObject>
#include <atomic>
#include <functional>
#include <future>
#include <string>

namespace fv::ui {

// Runs the refresh worker for the main window and carries its commands to the window's thread: posted
// ones are queued, sent ones make the worker wait until the window has acted on them. Whether a refresh
// starts is decided here, on the window's thread, so two requests in a row never start two workers.
class RefreshController : public QObject, public RefreshReceiver {
    Q_OBJECT
  public:
    RefreshController(ChannelCatalogue& catalogue, RefreshRunObserver* observer);
    ~RefreshController() override;

    // Acts on the worker's commands, on the window's thread, and gives the answer of a sent one.
    std::function<std::int32_t(std::uint16_t command, std::int32_t parameter)> deliver;
    // Hears of each channel that failed, on the window's thread: its title (or address) and the reason.
    std::function<void(const std::u16string& title, const std::u16string& reason)> deliverFailure;
    // Hears of each channel that got new items, on the window's thread: its title (or address) and how many.
    std::function<void(const std::u16string& title, std::int32_t count)> deliverNewItems;

    // Starts a refresh of what request names. While a refresh runs, its progress window is shown again
    // instead (unless the request is a background one) and false is returned.
    bool start(const RefreshRequest& request);
    // From the start of a refresh until its "finished" command.
    bool refreshing() const { return refreshing_; }
    // Stops the run in progress and waits until the worker has ended, acting on its commands meanwhile.
    void stopAndWait();

    void setVisible(bool visible) { visible_ = visible; }

    bool isVisible() const override { return visible_; }
    void postCommand(std::uint16_t command, std::int32_t parameter) override;
    std::int32_t sendCommand(std::uint16_t command, std::int32_t parameter) override;
    void channelFailed(std::int32_t index, std::u16string_view reason) override;
    void channelGotNewItems(std::int32_t index, std::int32_t count) override;

  private:
    std::int32_t handle(std::uint16_t command, std::int32_t parameter);
    bool workerRunning() const;
    // Waits for the worker's end while the window's thread goes on handling events.
    void waitForWorker(bool cancel);

    ChannelCatalogue& catalogue_;
    RefreshRunObserver* observer_;
    std::future<RefreshResult> worker_;
    std::atomic<bool> visible_{false};
    bool refreshing_ = false;
};

} // namespace fv::ui
