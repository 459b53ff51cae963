#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace fv {
struct AppSettings;
struct ChannelCatalogue;
} // namespace fv

namespace fv::ui {

class SearchChannel;

// When shown items become read. In layout mode 2 the item shown in the preview becomes read once it has
// stayed for the "Mark as read after" delay (the item timer); in layout mode 1 the whole channel does (the
// channel timer). Both timers wait while the window is hidden and act once. Every change of a read mark
// reaches the channel's items_info.dt at once. Search results shown as a channel are marked the same way,
// each hit in its own channel's item file.
class ReadMarking : public QObject {
    Q_OBJECT
  public:
    // Requests of markChannel.
    static constexpr int kRead = 0;
    static constexpr int kUnread = 101;

    ReadMarking(ChannelCatalogue& catalogue, AppSettings& settings, const SearchChannel& search,
                QObject* parent = nullptr);

    // Whether marking may act now: the window is visible, and not in Manage Channels.
    std::function<bool()> windowVisible;
    std::function<bool()> manageChannels;
    // The selection of the item list (the item shown).
    std::function<int()> shownItem;
    // The channel's all-read state changed: its tree node is drawn again.
    std::function<void(int channel)> channelStateChanged;
    // Read marks of the shown channel's items changed: the item list is drawn again.
    std::function<void()> itemsChanged;

    void startChannelTimer();
    void startItemTimer();
    void stopChannelTimer() { channelTimer_.stop(); }
    void stopItemTimer() { itemTimer_.stop(); }
    bool channelTimerActive() const { return channelTimer_.isActive(); }
    bool itemTimerActive() const { return itemTimer_.isActive(); }

    // Marks every item of the current channel (or every hit of the search results shown) read (kRead) or
    // unread (kUnread); a read request for a channel already all read changes nothing. Ends the channel
    // timer.
    void markChannel(int request);
    // Marks the shown item read. Ends the item timer.
    void markShownItem();
    // "Mark All as Read"/"Mark All as Unread" in layout mode 1: every record of every channel's item file.
    void markAllChannels(bool read);

  private:
    bool mayAct(QTimer& timer);
    int delayMsecs() const;

    ChannelCatalogue& catalogue_;
    AppSettings& settings_;
    const SearchChannel& search_;
    QTimer channelTimer_; // 201
    QTimer itemTimer_;    // 202
};

} // namespace fv::ui
