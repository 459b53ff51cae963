#include "RefreshCommands.h"

#include "PlainText.h"
#include "net/ChannelDue.h"
#include "net/MergingRefreshReceiver.h"
#include "net/RefreshChannels.h"
#include "store/CatalogueChannels.h"
#include "store/CatalogueGroups.h"
#include "store/CatalogueItems.h"
#include "store/CatalogueOrder.h"
#include "store/CatalogueStorage.h"
#include "text/CodePages.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <future>
#include <iostream>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace fv::cli {
namespace {

using namespace std::chrono_literals;

constexpr const char* kRefreshUsage =
    "usage: feedVoltaCli refresh [--channel INDEX | --group POS] [--force] [--background] "
    "[--root DIR]";
// Titles longer than this are cut on the progress line, which must stay on one terminal line.
constexpr std::size_t kShownTitleLength = 40;

// Keeps whether the run got a connection and the channels that failed, each as
// "channel INDEX (ADDRESS): REASON".
class MergingReceiver : public MergingRefreshReceiver {
  public:
    using MergingRefreshReceiver::MergingRefreshReceiver;

    std::int32_t sendCommand(std::uint16_t command, std::int32_t parameter) override {
        if (command == kRefreshFinishedCommand)
            connected_ = parameter == 1;
        return 0;
    }
    void channelFailed(std::int32_t index, std::u16string_view reason) override {
        const std::string line = "channel " + std::to_string(index) + " (" +
                                 PlainText(catalogue_.channels[index].url) + "): " + PlainText(reason);
        std::lock_guard<std::mutex> lock(failuresMutex_);
        failures_.push_back(line);
        lastReason_ = PlainText(reason);
    }

    bool connected() const { return connected_; }
    // Read once the run has ended.
    const std::vector<std::string>& failures() const { return failures_; }
    const std::string& lastReason() const { return lastReason_; }

  private:
    std::atomic<bool> connected_{false};
    std::mutex failuresMutex_;
    std::vector<std::string> failures_;
    std::string lastReason_;
};

// The progress window's content on stderr: the bar, done of target channels, the size received and the
// channel being fetched. On a terminal one line is redrawn in place; otherwise a line is written whenever
// a channel comes up or is done.
class ProgressBar : public RefreshRunObserver {
  public:
    explicit ProgressBar(bool terminal) : terminal_(terminal) {}

    void showRun(RefreshRun& run) override {
        std::lock_guard<std::mutex> lock(mutex_);
        fetcher_ = &run.fetcher();
        take(run);
        draw();
    }
    void runChanged(const RefreshRun& run) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (fetcher_ == nullptr)
            return;
        take(run);
        draw();
    }
    void runEnded(const RefreshRun&) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (fetcher_ != nullptr && terminal_)
            std::cerr << '\n';
        fetcher_ = nullptr;
    }
    // The bar's last line stays on the terminal.
    bool closesWithRun() const override { return false; }
    // Shows the bytes received since the last drawing; on a terminal only.
    void tick() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (fetcher_ != nullptr && terminal_ && fetcher_->bytesReceived() != shownBytes_)
            draw();
    }

  private:
    void take(const RefreshRun& run) {
        title_ = run.status().title;
        done_ = run.doneCount();
        target_ = run.targetCount();
    }
    void draw() {
        shownBytes_ = fetcher_->bytesReceived();
        const std::int32_t cells = std::min(filledProgressCells(done_, target_), kProgressBarCells);
        std::u16string title = title_;
        if (title.size() > kShownTitleLength)
            title = title.substr(0, kShownTitleLength - 3) + u"...";
        std::string line = "[" + std::string(static_cast<std::size_t>(cells), '#') +
                           std::string(static_cast<std::size_t>(kProgressBarCells - cells), '.') + "] " +
                           std::to_string(done_) + "/" + std::to_string(target_) + "  " +
                           utf8Encode(receivedSizeText(shownBytes_)) + "  " + PlainText(title);
        if (terminal_) {
            std::cerr << '\r' << line << "\x1b[K" << std::flush;
        } else if (!title_.empty() && (title_ != lastTitle_ || done_ != lastDone_)) {
            // Without a terminal a line tells of each channel as it comes and as it is done.
            lastTitle_ = title_;
            lastDone_ = done_;
            std::cerr << line << '\n';
        }
    }

    const bool terminal_;
    std::mutex mutex_;
    const HttpFetcher* fetcher_ = nullptr; // from showRun until runEnded
    std::u16string title_;
    std::int32_t done_ = 0;
    std::int32_t target_ = 0;
    std::int64_t shownBytes_ = 0;
    std::u16string lastTitle_;
    std::int32_t lastDone_ = 0;
};

volatile std::sig_atomic_t interruptReceived = 0;

// Ctrl-C asks the run to stop, once; a second Ctrl-C ends the program as usual.
class InterruptWatch {
  public:
    InterruptWatch() {
        interruptReceived = 0;
        struct sigaction action {};
        action.sa_handler = [](int) { interruptReceived = 1; };
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &previous_);
    }
    ~InterruptWatch() { sigaction(SIGINT, &previous_, nullptr); }
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    bool interrupted() const { return interruptReceived != 0; }

  private:
    struct sigaction previous_ {};
};

std::string Utf8Url(const ChannelCatalogue& catalogue, std::int32_t index) {
    return PlainText(catalogue.channels[index].url);
}

int RefreshCommand(std::vector<std::string> args) {
    std::optional<std::string> channel;
    std::optional<std::string> group;
    bool background = false;
    bool force = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--channel" && i + 1 < args.size() && !channel && !group)
            channel = args[++i];
        else if (args[i] == "--group" && i + 1 < args.size() && !channel && !group)
            group = args[++i];
        else if (args[i] == "--background")
            background = true;
        else if (args[i] == "--force")
            force = true;
        else
            return Fail(kRefreshUsage);
    }
    Device device;
    {
        const CollectedMessages messages;
        if (!OpenDevice(device, messages, true))
            return 2;
    }
    ChannelCatalogue& catalogue = *device.catalogue;
    RefreshRequest request{kAllChannels, false, background, force};
    if (channel || group) {
        const std::int32_t count = channel ? ChannelCount(catalogue) : GroupCount(catalogue);
        const auto index = ParseNumber(channel ? *channel : *group, 0, count - 1);
        if (!index)
            return Fail(std::string(channel ? "channel " + *channel : "group " + *group) +
                        " is out of range (" + std::to_string(count) + (channel ? " channels)" : " groups)"));
        request.index = static_cast<std::int32_t>(*index);
        request.group = group.has_value();
        if (channel && !force && !IsChannelDue(catalogue.channels[request.index], GetLocalTime()))
            std::cerr << "feedVoltaCli: channel " << *channel
                      << " is not due yet; --force refreshes it anyway\n";
    }
    catalogue.refreshRequest = request;

    MergingReceiver receiver(catalogue);
    ProgressBar bar(isatty(STDERR_FILENO) != 0);
    RefreshResult result = RefreshResult::Success;
    {
        const InterruptWatch interrupt;
        std::future<RefreshResult> running = startRefreshThread(catalogue, receiver, &bar);
        while (running.wait_for(200ms) != std::future_status::ready) {
            // Asked again until the run ends: a run still connecting has no cancel byte yet.
            if (interrupt.interrupted())
                cancelCurrentRun();
            bar.tick();
        }
        result = running.get();
    }
    catalogue.backgroundMerges.waitForAll();
    if (receiver.connected() && !SaveSettings(device.settings))
        Fail("cannot write setting.conf");
    for (const std::string& failure : receiver.failures())
        std::cerr << "feedVoltaCli: " << failure << '\n';
    if (result == RefreshResult::NotAFeed)
        std::cerr << "feedVoltaCli: a document was not a feed (Error in file struct.)\n";
    else if (result == RefreshResult::ConnectionFailed)
        std::cerr << "feedVoltaCli: "
                  << (receiver.connected() ? "a server could not be reached" : "no connection") << '\n';
    // The store said what could not be written and why; the refresh times of this run are lost.
    if (CatalogueUnsaved(catalogue))
        return Fail("cannot save the catalogue; the channels refreshed are due again");
    return static_cast<int>(result);
}

} // namespace

bool IsRefreshCommand(std::string_view command) {
    return command == "refresh";
}

int RunRefreshCommand(std::string_view, std::vector<std::string> args) {
    if (!TakeDeviceRoot(args))
        return Fail("--root needs a folder");
    DeviceRootLock lock("feedVoltaCli refresh");
    if (!HoldDeviceRoot(lock))
        return 2;
    return RefreshCommand(std::move(args));
}

int AddRefreshedChannel(ChannelCatalogue& catalogue, std::u16string_view url, std::int32_t groupId,
                        bool groupAdded, const CollectedMessages& messages) {
    // The refresh saves the channels: their group must be stored first.
    if (groupAdded && !SaveGroups(catalogue))
        return Fail(messages.describe("cannot save the catalogue"));
    MergingReceiver receiver(catalogue);
    const int result = AddChannel(catalogue, url, groupId, newChannelRefresh(receiver, nullptr));
    catalogue.backgroundMerges.waitForAll();
    const std::int32_t index = CurrentIndexOfCustom(catalogue, ChannelCount(catalogue) - 1);
    if (result != 0) {
        // As the wizard's "No": the channel goes again, and the group that came with it.
        const std::string address = Utf8Url(catalogue, index);
        if (groupAdded)
            DeleteGroup(catalogue, GroupIndexOfId(catalogue, groupId));
        else
            DeleteChannel(catalogue, kChannelIndexGiven, index);
        SaveChannels(catalogue);
        if (groupAdded)
            SaveGroups(catalogue);
        if (result == static_cast<int>(RefreshResult::NotAFeed)) {
            std::cerr << "feedVoltaCli: " << address << ": Error in file struct.\n";
            return 1;
        }
        if (!receiver.connected())
            return Fail(messages.describe("no connection"));
        return Fail(
            messages.describe("cannot download " + address + ": " + receiver.lastReason()));
    }
    if (messages.any())
        return Fail(messages.describe("cannot save the catalogue"));
    std::cout << "Channel added at index " << index << ".\n";
    // A picture or the icon over a limit: the channel stays, with its items.
    for (const std::string& failure : receiver.failures())
        std::cerr << "feedVoltaCli: " << failure << '\n';
    return receiver.failures().empty() ? 0 : static_cast<int>(RefreshResult::SomeChannelsFailed);
}

} // namespace fv::cli
