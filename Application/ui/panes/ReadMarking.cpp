/*
 * Turns timer timeouts and direct requests into read marks, both in the item files and in the
 * items held in memory. markChannel and markShownItem first ask mayAct, then hand the work to
 * SearchChannel while results are shown, or else change the current channel under structureLock.
 * They stop their timer and call itemsChanged and channelStateChanged only after that lock is
 * released. The timers repeat, so a marking held back by a hidden window is tried again after the
 * next period.
 */
#include "ReadMarking.h"

#include "SearchChannel.h"
#include "store/AppSettings.h"
#include "store/Catalogue.h"
#include "store/CatalogueItems.h"
#include "store/ItemFileMarks.h"
#include "store/ItemFiles.h"
#include "store/StorageLocation.h"

#include <algorithm>

namespace fv::ui {

ReadMarking::ReadMarking(ChannelCatalogue& catalogue, AppSettings& settings, const SearchChannel& search,
                         QObject* parent)
    : QObject(parent), catalogue_(catalogue), settings_(settings), search_(search) {
    // Defaults let the callbacks be called without a check, since calling an empty std::function
    // throws.
    windowVisible = [] { return true; };
    manageChannels = [] { return false; };
    shownItem = [] { return -1; };
    channelStateChanged = [](int) {};
    itemsChanged = [] {};
    connect(&channelTimer_, &QTimer::timeout, this, [this] { markChannel(kRead); });
    connect(&itemTimer_, &QTimer::timeout, this, [this] { markShownItem(); });
}

int ReadMarking::delayMsecs() const {
    // A negative setting counts as 0, and seconds become milliseconds: 5 gives 5000.
    return std::max(0, static_cast<int>(settings_.markReadDelay)) * 1000;
}

void ReadMarking::startChannelTimer() {
    // Starting a timer that already runs begins its period anew.
    channelTimer_.start(delayMsecs());
}

void ReadMarking::startItemTimer() {
    itemTimer_.start(delayMsecs());
}

bool ReadMarking::mayAct(QTimer& timer) {
    // Hidden: the timer stays and tries again after its period.
    if (!windowVisible())
        return false;
    CatalogueLock lock(catalogue_.structureLock);
    // Search results leave no channel current, so the index check applies only without them.
    // Trying again later is pointless in these cases, so the timer ends.
    if (manageChannels() || (!search_.active() && !IsChannelIndex(catalogue_, catalogue_.currentChannel))) {
        timer.stop();
        return false;
    }
    return true;
}

void ReadMarking::markChannel(int request) {
    if (!mayAct(channelTimer_))
        return;
    if (search_.active()) {
        const std::vector<std::int32_t> changed = search_.markAll(catalogue_, request != kUnread);
        channelTimer_.stop();
        itemsChanged();
        for (const std::int32_t channel : changed)
            channelStateChanged(channel);
        return;
    }
    int channel = -1;
    bool changed = false;
    {
        CatalogueLock lock(catalogue_.structureLock);
        channel = catalogue_.currentChannel;
        ChannelRecord& record = catalogue_.channels[channel];
        const bool wasAllRead = record.allRead;
        // A read request for an all-read channel skips the file pass. Marking a partly read
        // channel unread leaves allRead false, so the items are announced as changed but the
        // channel is not.
        if (request == kUnread || !record.allRead) {
            const std::uint8_t value = request == kUnread ? 0 : 1;
            record.allRead = value != 0;
            // The shown list is the whole item file: one pass over the file marks it.
            MarkItemFileRecords(ChannelItemsPath(GetContentLocation(), record.folderName), value != 0);
            for (FeedItem& item : catalogue_.items)
                item.readFlag = value;
        }
        changed = record.allRead != wasAllRead;
    }
    channelTimer_.stop();
    itemsChanged();
    if (changed)
        channelStateChanged(channel);
}

void ReadMarking::markShownItem() {
    if (!mayAct(itemTimer_))
        return;
    if (search_.active()) {
        const std::optional<std::int32_t> changed = search_.markItem(catalogue_, shownItem(), false);
        itemTimer_.stop();
        itemsChanged();
        if (changed)
            channelStateChanged(*changed);
        return;
    }
    int channel = -1;
    bool changed = false;
    {
        CatalogueLock lock(catalogue_.structureLock);
        channel = catalogue_.currentChannel;
        const bool wasAllRead = catalogue_.channels[channel].allRead;
        SetItemRead(catalogue_, shownItem(), false);
        changed = catalogue_.channels[channel].allRead != wasAllRead;
    }
    itemTimer_.stop();
    itemsChanged();
    if (changed)
        channelStateChanged(channel);
}

void ReadMarking::markAllChannels(bool read) {
    {
        CatalogueLock lock(catalogue_.structureLock);
        const std::u16string content = GetContentLocation();
        for (ChannelRecord& channel : catalogue_.channels)
            channel.allRead = MarkItemFileRecords(ChannelItemsPath(content, channel.folderName), read);
        for (FeedItem& item : catalogue_.items)
            item.readFlag = read ? 1 : 0;
    }
    itemsChanged();
    // One call with -1, which is no channel's index, stands for all channels.
    channelStateChanged(-1);
}

} // namespace fv::ui
