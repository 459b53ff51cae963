#pragma once

#include "ui/common/MainLayout.h"

#include <QPixmap>
#include <memory>
#include <optional>

namespace fv::ui {

class CatalogueModel;
class PanesHost;

// A position in the item list shown while the reader window is open: item number (from 1) of count.
struct ItemPosition {
    int number = 0;
    int count = 0;
};

// What the main window asks of the panes that show the catalogue: the channel tree, the item list and
// the preview (with the reader window they open). The main window arranges them as plain widgets and
// hands them the reading commands; it knows nothing else of them.
class ReadingPanes {
  public:
    virtual ~ReadingPanes() = default;

    virtual LayoutPanes widgets() = 0;
    // The catalogue as the panes show it: what the window's other parts announce changes through and
    // repaint from.
    virtual CatalogueModel& model() = 0;

    // The catalogue's groups or channels changed: build the tree again.
    virtual void rebuildTree() = 0;
    // After a connected refresh the channels may have new icons.
    virtual void reloadChannelIcons() = 0;
    // The icon the header shows beside the channel's title.
    virtual QPixmap channelIcon(int channelIndex) const = 0;

    // Make the channel the current one and present it; -1 presents the channel selected in the tree.
    virtual void showChannel(int channelIndex) = 0;
    // Show the item selected in the item list in the preview.
    virtual void showCurrentItem() = 0;
    // After a refresh brought new items for the current channel: reload it, keeping the selected item.
    virtual void reloadCurrentChannel() = 0;
    // A refresh brought the channel new items or a new title: its node follows, and the channel shown is
    // read again.
    virtual void channelRefreshed(int channelIndex) = 0;
    // Mark every item of the current channel (layout mode 2) or of every channel (mode 1).
    virtual void markAll(bool read) = 0;
    // Make the channel selected in the tree the current one with its items (leaving Manage Channels).
    virtual void adoptTreeSelection() = 0;

    // Start from an empty item list (entering layout mode 2), clear the preview, stop the delayed read
    // marking.
    virtual void resetItemList() = 0;
    virtual void clearPreview() = 0;
    virtual void stopReadTimers() = 0;
    // 0 smallest to 4 largest.
    virtual void setTextSize(int size) = 0;
    // The options were saved: pictures come through the proxy they name from now on.
    virtual void applyProxySettings() = 0;

    // The tree as the only pane of Manage Channels, or as the drop-down of layout mode 2.
    virtual void setManagePresentation(bool on) = 0;
    virtual void setDropDownPresentation(bool on) = 0;
    // Manage Channels: whether the selected node can move up (-1) or down (1), moving it, and the
    // tree's own commands (add group, edit, delete).
    virtual bool canMoveSelected(int direction) const = 0;
    virtual void moveSelected(int direction) = 0;
    virtual void treeCommand(int command) = 0;

    // Keyboard navigation. Each returns false when there is nowhere to go.
    virtual bool selectAdjacentChannel(int step) = 0;
    virtual bool selectAdjacentItem(int step) = 0;
    virtual void scrollPreview(int lines) = 0;
    virtual bool previewHasFocus() const = 0;
    // Open the current item (or the item at index) in the reader window; with onlyWhenPreviewHidden,
    // only when the preview is hidden in the current arrangement.
    virtual void openReader(std::optional<int> itemIndex, bool onlyWhenPreviewHidden) = 0;
    // While the reader window is open, the position the header shows instead of the drop-down arrow.
    virtual std::optional<ItemPosition> readerPosition() const = 0;

    // Searches every channel's items, off the window's thread, and shows the answer as a channel of its
    // own; a query that is no valid search is told, and the search field opened again.
    virtual void search(const QString& query) = 0;
    // Leaves the search results for the channel shown before them; false when none show.
    virtual bool leaveSearch() = 0;
    // "Search: QUERY" while search results show, for the header.
    virtual std::optional<QString> searchTitle() const = 0;
    // A refresh ended: the items of the search results shown may have changed, so they are looked for
    // again.
    virtual void refreshEnded() = 0;
};

// The panes of this build, made by the main window after its catalogue is loaded. They take what they
// need from the window through its PanesHost side: the catalogue, the settings, and dispatch for the
// commands they send it.
std::unique_ptr<ReadingPanes> CreateReadingPanes(PanesHost& host);

} // namespace fv::ui
