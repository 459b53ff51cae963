#pragma once

#include "ReadingPanes.h"

#include <filesystem>
#include <memory>

namespace fv {
struct SearchAnswer;
struct SearchRequest;
class HtmlView;
class ReaderWindow;
class RemoteImageCache;
struct AppSettings;
struct ChannelCatalogue;
} // namespace fv

class QTimer;

namespace fv::ui {

class CatalogueModel;
class ChannelTree;
class ItemList;
class PageThrottle;
class ReadMarking;
class SearchRunner;

// The panes that show the catalogue: the channel tree, the custom-drawn item list, the HTML preview and
// the reader window. It builds the pages (throttled: a burst of requests gives one page at once and one
// for the latest state after the period), runs the read marking, and hands the main window the commands
// of the panes. The panes and the window's header repaint from the catalogue model that it owns.
class CataloguePanes : public ReadingPanes {
  public:
    explicit CataloguePanes(PanesHost& host);
    ~CataloguePanes() override;

    LayoutPanes widgets() override;
    CatalogueModel& model() override { return *model_; }
    void rebuildTree() override;
    void reloadChannelIcons() override;
    QPixmap channelIcon(int channelIndex) const override;
    void showChannel(int channelIndex) override;
    void showCurrentItem() override;
    void reloadCurrentChannel() override;
    void channelRefreshed(int channelIndex) override;
    void markAll(bool read) override;
    void adoptTreeSelection() override;
    void resetItemList() override;
    void clearPreview() override;
    void stopReadTimers() override;
    void setTextSize(int size) override;
    void applyProxySettings() override;
    void setManagePresentation(bool on) override;
    void setDropDownPresentation(bool on) override;
    bool canMoveSelected(int direction) const override;
    void moveSelected(int direction) override;
    void treeCommand(int command) override;
    bool selectAdjacentChannel(int step) override;
    bool selectAdjacentItem(int step) override;
    void scrollPreview(int lines) override;
    bool previewHasFocus() const override;
    void openReader(std::optional<int> itemIndex, bool onlyWhenPreviewHidden) override;
    std::optional<ItemPosition> readerPosition() const override;
    void search(const QString& query) override;
    bool leaveSearch() override;
    std::optional<QString> searchTitle() const override;
    void refreshEnded() override;

    ChannelTree& tree() { return *tree_; }
    ItemList& itemList() { return *list_; }
    HtmlView& preview() { return *preview_; }
    ReadMarking& readMarking() { return *marking_; }
    // The reader while it is open.
    ReaderWindow* reader() { return reader_; }

  private:
    void showChannelNow(int channelIndex);
    void showItemNow();
    void sendChannelPage();
    void sendSearchPage();
    // The channel shown before the search results, if it is still in the catalogue.
    std::optional<std::int32_t> channelBeforeSearch() const;
    void searchAnswered(const SearchRequest& request, const SearchAnswer& answer);
    // Shows the search results in the arrangement of the layout mode, with the item at reselect selected.
    void presentSearch(int reselect);
    // Searches again for the query of the results shown, keeping the item selected.
    void searchAgain();
    void openInReader(int index, bool navigate);
    int readerFlags(int index) const;
    void itemMenu(int command, int index);
    void channelMarkRequested(bool read);
    int layoutMode() const;
    bool previewShown() const;

    PanesHost& host_;
    ChannelCatalogue& catalogue_;
    AppSettings& settings_;
    std::unique_ptr<CatalogueModel> model_;
    std::unique_ptr<RemoteImageCache> remoteImages_;
    ChannelTree* tree_;
    ItemList* list_;
    HtmlView* preview_;
    ReadMarking* marking_;
    PageThrottle* itemThrottle_;    // 205
    PageThrottle* readerThrottle_;  // 206
    PageThrottle* channelThrottle_; // 207
    ReaderWindow* reader_ = nullptr;
    bool readerClosed_ = true;
    // Asks again for results that left channels out because the index was being written.
    QTimer* completeSearch_;
    // Last, so that it goes first: a search under way ends before the panes it answers to.
    std::unique_ptr<SearchRunner> searches_;
};

} // namespace fv::ui
