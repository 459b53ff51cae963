#pragma once

#include "ReadingPanes.h"

class QListWidget;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

namespace fv {
struct ChannelCatalogue;
}

namespace fv::ui {

// Plain panes that let the main window stand on its own: the groups and channels in a tree, the titles
// of the current channel's items in a list, and the chosen item's title, date and link in the preview.
class SimplePanes : public ReadingPanes {
  public:
    SimplePanes(ChannelCatalogue& catalogue, AppSettings& settings, QWidget& window);
    ~SimplePanes() override;

    LayoutPanes widgets() override;
    void rebuildTree() override;
    void fitTreeLabels() override {}
    void reloadChannelIcons() override {}
    QPixmap channelIcon(int channelIndex) const override;
    void showChannel(int channelIndex) override;
    void showCurrentItem() override;
    void reloadCurrentChannel() override;
    void updateChannelNode(int channelIndex) override;
    void markAll(bool read) override;
    void adoptTreeSelection() override;
    void resetItemList() override;
    void clearPreview() override;
    void stopReadTimers() override {}
    void setTextSize(int size) override;
    void setManagePresentation(bool) override {}
    void setDropDownPresentation(bool on) override;
    bool canMoveSelected(int direction) const override;
    void moveSelected(int direction) override;
    void treeCommand(int) override {}
    bool selectAdjacentChannel(int step) override;
    bool selectAdjacentItem(int step) override;
    void scrollPreview(int lines) override;
    bool previewHasFocus() const override;
    void openReader(std::optional<int>, bool) override {}
    std::optional<ItemPosition> readerPosition() const override { return std::nullopt; }

  private:
    int selectedChannel() const;
    void fillItemList();
    std::vector<QTreeWidgetItem*> channelNodes() const;

    ChannelCatalogue& catalogue_;
    AppSettings& settings_;
    QTreeWidget* tree_;
    QListWidget* items_;
    QTextBrowser* preview_;
};

} // namespace fv::ui
