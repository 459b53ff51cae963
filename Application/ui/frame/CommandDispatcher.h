#pragma once

#include "ui/refresh/NewItemsTally.h"
#include "ui/refresh/RefreshFailureReport.h"

#include <cstdint>
#include <string>

namespace fv::ui {

class LaunchTimers;
class MainWindow;

// The main window's command table: every menu item, soft key, navigation key and notification of the
// window's parts, by its number, to the part that does the work.
class CommandDispatcher {
  public:
    explicit CommandDispatcher(MainWindow& window);
    ~CommandDispatcher();
    CommandDispatcher(const CommandDispatcher&) = delete;
    CommandDispatcher& operator=(const CommandDispatcher&) = delete;

    // 1 or 0 for IsRefreshing, 0 for every other command; unknown commands do nothing.
    int dispatch(std::uint16_t command, std::int32_t parameter);

    // Starts a refresh of one channel (index), one group (group set, index its position) or all
    // channels (index -1). A refresh in progress is shown again instead.
    void startRefresh(std::int32_t index, bool group, bool automatic);
    // A channel of the running refresh failed; the user hears of it when the run has finished.
    void channelFailed(const std::u16string& title, const std::u16string& reason);
    // A channel of the running refresh got new items; the desktop may hear of them when the run has finished.
    void channelGotNewItems(const std::u16string& title, std::int32_t count);

  private:
    void refreshFinished(bool connected);
    // Tells the desktop of the new items of a run that nobody watched, unless the user switched that off.
    void notifyNewItems();
    // Merges the shown channel's new items and reads its list again; the errno of a merge that could not
    // be written, else 0.
    int reloadCurrentChannel();
    void navigate(std::uint16_t command);
    // "By Name" (byName) or "Custom": the tree is rebuilt and setting.conf written when the order changes.
    void sortChannels(bool byName);
    void markAll(bool read);
    void runDialog(std::uint16_t command, std::int32_t parameter);
    void updateMoveButtons();

    MainWindow& window_;
    LaunchTimers* launchTimers_;
    RefreshFailureReport failures_;
    NewItemsTally newItems_;
};

} // namespace fv::ui
