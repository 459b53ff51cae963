/*
 * Ties the channel tree, the item list, the preview and the reader dialog to one catalogue model.
 * A choice in the tree passes through showChannel, which paces it, to showChannelNow, which makes
 * the channel current, refills the list and shows the selected item; search answers reach the same
 * widgets through searchAnswered and presentSearch. Layout mode 1 puts a whole channel on one
 * page, while mode 2 pairs the list with a single item and may open the reader. Item data is read
 * under the catalogue's structureLock, and readerClosed_ with reader_ tells the selection code
 * whether an open reader has to follow.
 */
#include "CataloguePanes.h"

#include "CatalogueModel.h"
#include "ChannelTree.h"
#include "ItemList.h"
#include "MessageBox.h"
#include "PageThrottle.h"
#include "PanesHost.h"
#include "ReadMarking.h"
#include "SearchPage.h"
#include "SearchRunner.h"
#include "net/HttpFetcher.h"
#include "store/Catalogue.h"
#include "store/CatalogueItems.h"
#include "store/CatalogueSearch.h"
#include "store/SearchIndexFile.h"
#include "store/StorageLocation.h"
#include "ui/common/Commands.h"
#include "ui/common/StringTable.h"
#include "view/HtmlView.h"
#include "view/ItemFileDescriptions.h"
#include "view/ItemPages.h"
#include "view/LinkOpener.h"
#include "view/MailtoLink.h"
#include "view/PageSink.h"
#include "view/ReaderWindow.h"
#include "view/RemoteImageCache.h"

#include <QScrollBar>
#include <QTimer>
#include <tuple>

namespace fv::ui {
namespace {

// Which feed item is which after a reload: the same title, link and date.
std::optional<int> FindItem(const FeedItemList& items, const FeedItem& wanted) {
    // The first match wins, so of two items with the same title, link and date the earlier one is
    // found. An item that is gone gives nothing, and the callers then fall back to item 0.
    for (std::size_t k = 0; k < items.size(); ++k)
        if (items[k].title == wanted.title && items[k].link == wanted.link && items[k].date == wanted.date)
            return static_cast<int>(k);
    return std::nullopt;
}

// A page kept while the catalogue and the channel's item files are locked; the viewer, whose layout of a
// long page takes a while, gets it once they are released, so a refresh is not held up meanwhile.
class PageRecorder : public PageSink {
  public:
    void clearPage() override { fragments_.clear(); }
    // The fragment is a view that may end with this call, so its text is copied to last until
    // replay.
    void addText(std::u16string_view fragment) override { fragments_.emplace_back(fragment); }
    void endOfSource() override { ended_ = true; }

    void replay(PageSink& sink) const {
        for (const std::u16string& fragment : fragments_)
            sink.addText(fragment);
        if (ended_)
            sink.endOfSource();
    }

  private:
    std::vector<std::u16string> fragments_;
    bool ended_ = false;
};

// How much of a channel page is laid out in one go: a screenful and more of short items, a few long ones.
constexpr std::size_t kChannelPageSliceUnits = 16000;

// How soon results that left channels out are asked for again.
constexpr int kCompleteSearchMs = 1000;

} // namespace

// The widgets get the window as their Qt parent, which deletes them; the model, the image cache
// and the search runner belong to this object. The hooks and connections below capture this, so
// the object has to exist for as long as the widgets can still raise signals.
CataloguePanes::CataloguePanes(PanesHost& host)
    : host_(host), catalogue_(host.catalogue()), settings_(host.settings()),
      model_(std::make_unique<CatalogueModel>(catalogue_, settings_)),
      remoteImages_(std::make_unique<RemoteImageCache>(RemoteImageCache::DefaultFolder(),
                                                       ProxyFromSettings(host.settings()))) {
    const DisplayMetrics& metrics = host.metrics();
    QWidget& window = host.paneParent();
    tree_ = new ChannelTree(*model_, metrics, &window);
    tree_->refreshing = [this] { return host_.dispatch(command::IsRefreshing) != 0; };
    tree_->ask = [this](const QString& text, const QString& caption, bool yesNo) {
        return host_.ask(text, caption, yesNo);
    };
    list_ = new ItemList(catalogue_, metrics, &window);
    preview_ = new HtmlView(&window, remoteImages_.get());
    preview_->setTextSize(settings_.textSize);
    marking_ = new ReadMarking(catalogue_, settings_, model_->search(), &window);
    // ReadMarking reaches the window, the list and the model through these hooks alone: it asks
    // for the state when it needs it, and its changes come back as counts announced by the model
    // and a repaint of the list.
    marking_->windowVisible = [this] { return host_.paneParent().isVisible(); };
    marking_->manageChannels = [this] { return host_.manageChannels(); };
    marking_->shownItem = [this] { return list_->selection(); };
    marking_->channelStateChanged = [this](int channel) { model_->announceCounts(channel); };
    marking_->itemsChanged = [this] { list_->viewport()->update(); };

    // The three callbacks look up the selection when they run instead of keeping the one that was
    // asked for. After quick steps through items 4, 5 and 6 a late call therefore shows item 6.
    itemThrottle_ = new PageThrottle(
        250, [this] { showCurrentItem(); }, &window);
    readerThrottle_ = new PageThrottle(
        250, [this] { openInReader(list_->selection(), true); }, &window);
    channelThrottle_ = new PageThrottle(
        500, [this] { showChannel(tree_->selectedChannel()); }, &window);

    QObject::connect(tree_, &ChannelTree::channelChosen, tree_, [this](int index) { showChannel(index); });
    // The two mark requests are handled here because their meaning depends on the layout, see
    // channelMarkRequested; other requests go on to the host with their parameter.
    QObject::connect(tree_, &ChannelTree::request, tree_, [this](int id, int parameter) {
        if (id == command::MarkAllRead || id == command::MarkAllUnread) {
            channelMarkRequested(id == command::MarkAllRead);
            return;
        }
        host_.post(static_cast<std::uint16_t>(id), parameter);
    });
    QObject::connect(tree_, &ChannelTree::closeDropDown, tree_, [this] {
        if (host_.dropDownOpen())
            host_.setDropDownOpen(false);
    });
    QObject::connect(list_, &ItemList::selectionChanged, list_, [this](int index) {
        showCurrentItem();
        model_->setShownItem(index, !readerClosed_);
    });
    // A tap on the item already selected opens the reader. A tap on another item opens it only
    // when no preview is there to show the item.
    QObject::connect(list_, &ItemList::tapped, list_, [this](int index, bool wasSelected) {
        host_.post(wasSelected ? command::OpenReader : command::OpenReaderIfPreviewHidden, index);
    });
    QObject::connect(list_, &ItemList::command, list_,
                     [this](int id) { host_.post(static_cast<std::uint16_t>(id), 0); });
    QObject::connect(list_, &ItemList::menuChosen, list_, [this](int id, int index) { itemMenu(id, index); });
    QObject::connect(preview_, &HtmlView::command, preview_,
                     [this](int id) { host_.post(static_cast<std::uint16_t>(id), 0); });

    // Single shot, and starting it while it runs begins the wait anew, so several incomplete
    // answers within a second lead to one repeated search. The list is its parent and deletes it.
    completeSearch_ = new QTimer(list_);
    completeSearch_->setSingleShot(true);
    completeSearch_->setInterval(kCompleteSearchMs);
    QObject::connect(completeSearch_, &QTimer::timeout, list_, [this] { searchAgain(); });
    searches_ = std::make_unique<SearchRunner>();
    searches_->answered = [this](const SearchRequest& request, const SearchAnswer& answer) {
        searchAnswered(request, answer);
    };
    // The list's empty text follows the search: no hits for this query while results show, nothing
    // for an ordinary channel without items.
    QObject::connect(model_.get(), &CatalogueModel::searchChanged, list_, [this] {
        const SearchChannel& search = model_->search();
        list_->setEmptyText(search.active() ? NoHitsText(search.query()) : QString());
    });
    // A channel deleted or moved: the hits are looked for again, so that none names a channel gone.
    QObject::connect(model_.get(), &CatalogueModel::structureChanged, list_, [this] { searchAgain(); });
    // Comes after the connections, so a signal raised while the tree is filled already has its
    // handler.
    tree_->rebuild();
}

// Defaulted in the source file, where the types behind the unique_ptr members are complete, as
// deleting them requires.
CataloguePanes::~CataloguePanes() = default;

LayoutPanes CataloguePanes::widgets() {
    return {tree_, list_, preview_};
}

int CataloguePanes::layoutMode() const {
    return settings_.layoutMode;
}

bool CataloguePanes::previewShown() const {
    return host_.layout().previewShown();
}

void CataloguePanes::rebuildTree() {
    tree_->rebuild();
}

void CataloguePanes::reloadChannelIcons() {
    tree_->rebuildIcons();
}

QPixmap CataloguePanes::channelIcon(int channelIndex) const {
    return tree_->icons().channel(channelIndex).pixmap(tree_->iconSize());
}

// When the throttle refuses, nothing is shown by this call; its callback comes back here with the
// tree's selection. A negative index stands for the channel selected in the tree, and can still be
// negative after that lookup.
void CataloguePanes::showChannel(int channelIndex) {
    if (!channelThrottle_->admit())
        return;
    showChannelNow(channelIndex >= 0 ? channelIndex : tree_->selectedChannel());
}

// Shows a channel without pacing. The order matters: the old channel is marked and its timer
// stopped while it is still current, then the model switches, then the list and preview are filled
// from the new items.
void CataloguePanes::showChannelNow(int index) {
    // While search results show, the tree has no channel selected: "the selected channel" is the results.
    if (index < 0 && model_->search().active()) {
        // The list's own selection is handed on, so showing the results again keeps the hit the
        // user was on.
        presentSearch(list_->selection());
        return;
    }
    preview_->clearPage();
    // Both answers come from one locked read and have to be taken before the model switches. With
    // channel 3 current, asking for 3 again gives changes = false, and the channel is not marked
    // as one being left.
    const auto [valid, changes] = model_->read([index](const ChannelCatalogue& catalogue) {
        return std::pair(IsChannelIndex(catalogue, index), index != catalogue.currentChannel);
    });
    // An index that names no channel leaves none current and empties the list; the preview has
    // been cleared above.
    if (!valid) {
        model_->showChannel(kNoChannel);
        list_->refresh(true, true);
        return;
    }
    // The running delay counts for the channel being left; if it went on, it could run out over
    // the new one.
    marking_->stopChannelTimer();
    // The channel left becomes read, only when another one is shown.
    if (settings_.markOnSwitch != 0 && changes)
        marking_->markChannel(ReadMarking::kRead);
    // The current channel changes here and not earlier, because markChannel takes no index and
    // works on what is shown at that moment.
    const bool loaded = model_->showChannel(index);
    if (layoutMode() == 1) {
        if (loaded)
            sendChannelPage();
        else
            SendEmptyChannelPage(*preview_);
        // With the whole channel on one page there is no single item to time, so the delay applies
        // to the channel.
        if (settings_.markReadEnabled != 0)
            marking_->startChannelTimer();
        return;
    }
    list_->refresh(true, true);
    showCurrentItem();
    model_->setShownItem(list_->selection(), !readerClosed_);
    // In the reader the next channel's first item follows.
    if (!readerClosed_)
        openInReader(list_->selection(), true);
}

// Fills the preview with all items of the current channel, or with the hits while a search shows.
// It does not clear the page itself: the callers do so first.
void CataloguePanes::sendChannelPage() {
    if (model_->search().active()) {
        sendSearchPage();
        return;
    }
    bool anyChannel = false;
    bool hasItems = false;
    int channel = -1;
    {
        // What the page needs to know is copied out under one lock, so the channel, its item count
        // and its picture folder belong together.
        CatalogueLock lock(catalogue_.structureLock);
        channel = catalogue_.currentChannel;
        anyChannel = ChannelCount(catalogue_) > 0;
        hasItems = !catalogue_.items.empty();
        preview_->setImageFolder(CurrentItemsPath(catalogue_).parent_path());
    }
    // With channels present, an empty one gets its own page. With no channel at all nothing is
    // sent and the cleared preview stays blank.
    if (!hasItems) {
        if (anyChannel)
            SendEmptyChannelPage(*preview_);
        return;
    }
    // The page comes a slice at a time, each read under the catalogue's lock; a slice whose channel is no
    // longer the one shown ends the page.
    preview_->showSlicedPage([this, channel, slices = std::make_shared<ChannelPageSlices>()](PageSink& sink) {
        // This runs once per slice, and the lock is free between slices, so the current channel
        // may have changed since the last one. The shared slices object carries the progress from
        // one call to the next.
        CatalogueLock lock(catalogue_.structureLock);
        if (catalogue_.currentChannel != channel)
            return false;
        // The items' offsets point into this file, so it is opened anew for each slice under the
        // same lock as the items; a refresh in between could have rewritten it.
        const ItemFileDescriptions descriptions(CurrentItemsPath(catalogue_));
        return slices->sendSlice(
            sink, catalogue_.items, [&descriptions](std::int32_t offset) { return descriptions(offset); },
            kChannelPageSliceUnits);
    });
}

// Shows the selected item unless the throttle holds it back; its callback then calls this again
// and picks up the selection of that time.
void CataloguePanes::showCurrentItem() {
    if (!itemThrottle_->admit())
        return;
    showItemNow();
}

// Builds the item's page under the lock into a recorder and gives it to the preview afterwards.
// The timer of the previous item is stopped first, so it also ends when there is no item to show.
void CataloguePanes::showItemNow() {
    marking_->stopItemTimer();
    const int selection = list_->selection();
    PageRecorder page;
    {
        CatalogueLock lock(catalogue_.structureLock);
        // -1 (no item) is refused before any item is looked at.
        if (selection < 0 || selection >= static_cast<int>(catalogue_.items.size()) || !model_->listShown()) {
            preview_->clearPage();
            return;
        }
        const auto path = model_->itemFileOf(selection);
        preview_->setImageFolder(path.parent_path());
        const ItemFileDescriptions descriptions(path);
        SendItemPage(page, catalogue_.items[selection],
                     [&descriptions](std::int32_t offset) { return descriptions(offset); });
    }
    page.replay(*preview_);
    // The delay starts only where the item can be seen: in mode 2 with the preview visible.
    if (layoutMode() == 2 && previewShown() && settings_.markReadEnabled != 0)
        marking_->startItemTimer();
}

// Reads the current channel again and finds the selected item by its content, since its index may
// have shifted. If item 0 was selected and two new ones arrive in front, FindItem gives 2 and that
// row is selected.
void CataloguePanes::reloadCurrentChannel() {
    const int selection = list_->selection();
    // The item is copied by value because the reload below replaces the list it sits in.
    const auto [current, shown] = model_->read([selection](const ChannelCatalogue& catalogue) {
        std::optional<FeedItem> item;
        if (selection >= 0 && selection < static_cast<int>(catalogue.items.size()))
            item = catalogue.items[selection];
        return std::pair(catalogue.currentChannel, item);
    });
    model_->reloadCurrentChannel();
    if (layoutMode() == 1) {
        preview_->clearPage();
        if (current >= 0)
            sendChannelPage();
        return;
    }
    // The item shown stays selected where the merge put it; new items come in front of it.
    const int reselect = shown ? model_->read([&shown](const ChannelCatalogue& catalogue) {
        // An item that the reload dropped is replaced by the first one.
        return FindItem(catalogue.items, *shown).value_or(0);
    })
                               : 0;
    list_->refresh(false, true);
    list_->setSelectionQuietly(reselect);
    list_->select(reselect, true, true);
    // Nothing was selected before the reload, so the preview is filled now with an item that may
    // have arrived.
    if (!shown)
        showCurrentItem();
    model_->setShownItem(list_->selection(), !readerClosed_);
}

// Announces the refreshed channel and has its items read again only if it is the one selected. The
// test for >= 0 keeps -1 from matching a tree with nothing selected, as while search results show;
// those are renewed by refreshEnded.
void CataloguePanes::channelRefreshed(int channelIndex) {
    model_->announceChannel(channelIndex);
    if (channelIndex >= 0 && channelIndex == tree_->selectedChannel())
        host_.post(command::ReloadCurrentChannel);
}

// Marks what the layout treats as the whole: the channel or the results in mode 2, every channel
// in mode 1 unless results show.
void CataloguePanes::markAll(bool read) {
    // Search results are one channel in either layout: their hits are marked, each in its own channel.
    if (layoutMode() == 2 || model_->search().active()) {
        bool hasItems = false;
        {
            CatalogueLock lock(catalogue_.structureLock);
            hasItems = !catalogue_.items.empty();
        }
        if (hasItems) {
            marking_->markChannel(read ? ReadMarking::kRead : ReadMarking::kUnread);
            // A delay still running could mark the selected item read again right after all were
            // marked unread.
            marking_->stopItemTimer();
            list_->refresh(false, false);
        }
        return;
    }
    marking_->markAllChannels(read);
}

// The request from the tree concerns one channel. In mode 1 markAll would reach every channel, so
// markChannel is called directly there.
void CataloguePanes::channelMarkRequested(bool read) {
    if (layoutMode() == 2)
        host_.post(read ? command::MarkAllRead : command::MarkAllUnread, 0);
    else
        marking_->markChannel(read ? ReadMarking::kRead : ReadMarking::kUnread);
}

void CataloguePanes::adoptTreeSelection() {
    showChannel(tree_->selectedChannel());
}

void CataloguePanes::resetItemList() {
    int current = -1;
    {
        CatalogueLock lock(catalogue_.structureLock);
        current = catalogue_.currentChannel;
    }
    // Entering layout mode 2 with no channel shown yet (at start): the selected one. Otherwise the first
    // item of the channel (or the search results) shown, in the preview as in the list.
    if (current < 0 && !model_->search().active()) {
        showChannel(settings_.selectedChannel);
    } else {
        list_->refresh(true, true);
        showCurrentItem();
    }
}

void CataloguePanes::clearPreview() {
    // An item no longer shown does not become read.
    marking_->stopItemTimer();
    preview_->clearPage();
}

void CataloguePanes::stopReadTimers() {
    marking_->stopItemTimer();
    marking_->stopChannelTimer();
}

// The preview and the reader share this cache, so setting the proxy once serves both.
void CataloguePanes::applyProxySettings() {
    remoteImages_->setProxy(ProxyFromSettings(settings_));
}

void CataloguePanes::setTextSize(int size) {
    preview_->setTextSize(size);
}

void CataloguePanes::setManagePresentation(bool on) {
    tree_->setManagePresentation(on);
}

void CataloguePanes::setDropDownPresentation(bool on) {
    tree_->setDropDown(on);
}

bool CataloguePanes::canMoveSelected(int direction) const {
    return tree_->canMove(direction);
}

void CataloguePanes::moveSelected(int direction) {
    tree_->move(direction);
}

void CataloguePanes::treeCommand(int id) {
    tree_->runCommand(id);
}

// Steps to a neighbouring channel in the tree and tells whether there was one to go to.
bool CataloguePanes::selectAdjacentChannel(int step) {
    // From search results the step goes from the channel shown before them.
    if (model_->search().active()) {
        // The tree has no selection while results show, so the earlier channel is selected first
        // to give the step its start: from channel 4 a step of 1 leads to 5. If that channel is
        // gone, the tree steps from no selection.
        const std::optional<std::int32_t> before = channelBeforeSearch();
        if (before)
            tree_->selectChannel(*before, true);
    }
    return tree_->selectAdjacentChannel(step);
}

// Moves the selection by one item and brings the preview, the model and an open reader along. At
// either end of the list it returns false and leaves everything as it was.
bool CataloguePanes::selectAdjacentItem(int step) {
    const int index = step < 0 ? list_->selectPrevious() : list_->selectNext();
    if (index < 0)
        return false;
    list_->select(index, true, true);
    showCurrentItem();
    model_->setShownItem(index, !readerClosed_);
    if (!readerClosed_)
        openInReader(index, true);
    return true;
}

// A negative number scrolls up. The scroll bar limits the value to its range, so overshooting
// stops at the edge.
void CataloguePanes::scrollPreview(int lines) {
    QScrollBar* bar = preview_->verticalScrollBar();
    bar->setValue(bar->value() + lines * bar->singleStep());
}

bool CataloguePanes::previewHasFocus() const {
    return preview_->hasFocus();
}

// Without an index the selected item is opened. When a reader does open, the call returns only
// after it has been closed.
void CataloguePanes::openReader(std::optional<int> itemIndex, bool onlyWhenPreviewHidden) {
    if (onlyWhenPreviewHidden && previewShown())
        return;
    openInReader(itemIndex.value_or(list_->selection()), false);
}

// Tells the reader which steps to offer. With three items, index 0 offers the next item, index 2
// the previous one and index 1 both; a single item offers neither. The channel steps go by the
// channel count alone, so both are offered even at the first or last channel.
int CataloguePanes::readerFlags(int index) const {
    CatalogueLock lock(catalogue_.structureLock);
    const int count = static_cast<int>(catalogue_.items.size());
    int flags = 0;
    if (index > 0)
        flags |= ReaderWindow::kPreviousItem;
    if (ChannelCount(catalogue_) > 1)
        flags |= ReaderWindow::kPreviousChannel | ReaderWindow::kNextChannel;
    if (count > 1 && index < count - 1)
        flags |= ReaderWindow::kNextItem;
    return flags;
}

// With navigate false it opens the reader and stays in its event loop until it closes; with
// navigate true it puts another item into the reader already open. Only mode 2 has a reader.
void CataloguePanes::openInReader(int index, bool navigate) {
    if (layoutMode() != 2)
        return;
    // One reader at a time: a request to open is ignored while one is up, which keeps a second
    // dialog from nesting inside the first.
    if (!navigate && !readerClosed_)
        return;
    if (!readerThrottle_->admit())
        return;
    if (!navigate)
        readerClosed_ = false;

    // The page is built as text under the lock and shown after it is released, so the dialog's
    // long event loop does not hold up a refresh.
    std::u16string page;
    bool valid = false;
    bool anyChannel = false;
    std::filesystem::path folder;
    {
        CatalogueLock lock(catalogue_.structureLock);
        anyChannel = ChannelCount(catalogue_) > 0;
        valid = index >= 0 && index < static_cast<int>(catalogue_.items.size()) && model_->listShown();
        if (valid) {
            const auto path = model_->itemFileOf(index);
            folder = path.parent_path();
            const ItemFileDescriptions descriptions(path);
            page = BuildReaderPage(catalogue_.items[index],
                                   [&descriptions](std::int32_t offset) { return descriptions(offset); });
        }
    }
    // An item opened in the reader is read, whatever "Mark as read after" says.
    if (valid)
        model_->setItemRead(list_->selection(), false);
    list_->viewport()->update();
    // Without a valid item an opening is called off and readerClosed_ set back, or later requests
    // would be taken for a second reader. While navigating, the open reader gets an empty page
    // instead.
    if (!valid) {
        if (!navigate) {
            readerClosed_ = true;
            return;
        }
        if (reader_ != nullptr) {
            reader_->showPage(BuildEmptyReaderPage(anyChannel), {});
            reader_->setNavigationFlags(readerFlags(index));
        }
        return;
    }
    if (navigate) {
        if (reader_ != nullptr) {
            reader_->showPage(page, folder);
            reader_->setNavigationFlags(readerFlags(index));
        }
        model_->setShownItem(list_->selection(), true);
        return;
    }

    // The dialog lives on the stack. While exec runs its event loop, steps to other items come
    // back into openInReader with navigate true and reach this window through reader_.
    ReaderWindow reader(&host_.paneParent(), settings_, Scale(host_.metrics(), 1), remoteImages_.get());
    reader.showPage(page, folder);
    reader.setNavigationFlags(readerFlags(index));
    QObject::connect(&reader, &ReaderWindow::command, &reader,
                     [this](int id) { host_.dispatch(static_cast<std::uint16_t>(id), 0); });
    QObject::connect(&reader, &ReaderWindow::helpRequested, &reader,
                     [this] { host_.showHelp(QStringLiteral("#Reading")); });
    reader_ = &reader;
    model_->setShownItem(list_->selection(), true);
    reader.exec();
    // The pointer is cleared as soon as exec returns, because the dialog it names ends with this
    // function.
    reader_ = nullptr;
    // Set before the list, menu and preview are updated, so that code run by those calls already
    // finds the reader closed.
    readerClosed_ = true;
    list_->setFocus();
    list_->select(list_->selection(), true, true);
    host_.updateMenuMarks();
    showCurrentItem();
    model_->setShownItem(list_->selection(), false);
}

// Counts from 1 for display: the first of twelve items gives 1 and 12. There is no position while
// the reader is closed.
std::optional<ItemPosition> CataloguePanes::readerPosition() const {
    if (readerClosed_)
        return std::nullopt;
    return ItemPosition{list_->selection() + 1, list_->itemCount()};
}

void CataloguePanes::itemMenu(int id, int index) {
    if (id == command::ItemMarkReadUnread) {
        // Otherwise a delay still running could turn an item just toggled to unread back to read.
        marking_->stopItemTimer();
        model_->setItemRead(index, true);
        list_->viewport()->update();
        return;
    }
    if (id == command::ItemSendLink) {
        std::u16string address;
        {
            CatalogueLock lock(catalogue_.structureLock);
            // The index comes from a menu that was open for a while, and the list may have become
            // shorter since then.
            if (index < 0 || index >= static_cast<int>(catalogue_.items.size()))
                return;
            address = MailtoLinkForItem(catalogue_.items[index].title, catalogue_.items[index].link);
        }
        // The address was copied out, so the lock is free while the link is opened.
        OpenLink(QUrl(QString::fromStdU16String(address)));
    }
}

// A query of blanks does nothing and leaves what is shown. Any other goes to the runner, and the
// answer arrives in searchAnswered.
void CataloguePanes::search(const QString& query) {
    const QString words = query.trimmed();
    if (words.isEmpty())
        return;
    searches_->run(SearchedChannelsOf(catalogue_), SearchRequest{words.toStdU16String(), std::nullopt, false});
}

// Repeats the query of the results shown; searchAnswered sees that it is the same one and keeps
// the selected hit.
void CataloguePanes::searchAgain() {
    if (model_->search().active())
        searches_->run(SearchedChannelsOf(catalogue_), SearchRequest{model_->search().query(), std::nullopt, false});
}

void CataloguePanes::refreshEnded() {
    searchAgain();
}

// Takes the answer of a search. A refused query or an unusable index gives a message and leaves
// the panes as they are; otherwise the hits replace the items shown, and the channel left is
// treated as on a switch.
void CataloguePanes::searchAnswered(const SearchRequest& request, const SearchAnswer& answer) {
    // Manage Channels shows the tree alone; the answer would only take its selection away.
    if (host_.manageChannels())
        return;
    const std::u16string caption = text(Text::Title).toStdU16String();
    if (answer.outcome == SearchOutcome::MalformedQuery) {
        // Both texts are filled in by one call, so a query that itself contains %2 is shown as
        // typed and not taken for the second placeholder.
        const QString message = text(Text::SearchRefused)
                                    .arg(QString::fromStdU16String(request.query),
                                         QString::fromLatin1(kSearchSyntaxHelp.data(),
                                                             static_cast<qsizetype>(kSearchSyntaxHelp.size())));
        ShowMessage(message.toStdU16String(), caption, MessageIcon::Warning);
        host_.post(command::Find);
        return;
    }
    if (answer.outcome == SearchOutcome::NoIndex) {
        const QString message =
            text(Text::SearchIndexUnusable).arg(QString::fromStdString(SearchIndexPath().string()));
        ShowMessage(message.toStdU16String(), caption, MessageIcon::Error);
        return;
    }
    // The same search again (after a refresh) keeps the item selected where it now stands.
    const bool again = model_->search().active() && model_->search().query() == request.query;
    // Copied before the new hits replace the items. If the selected hit was at 3 and the repeated
    // search puts one more in front, FindItem returns 4.
    std::optional<FeedItem> selected;
    if (again)
        selected = model_->read([selection = list_->selection()](const ChannelCatalogue& catalogue) {
            return selection >= 0 && selection < static_cast<int>(catalogue.items.size())
                       ? std::optional<FeedItem>(catalogue.items[static_cast<std::size_t>(selection)])
                       : std::nullopt;
        });
    marking_->stopChannelTimer();
    // The channel left becomes read, as when another channel is shown.
    if (!model_->search().active() && settings_.markOnSwitch != 0)
        marking_->markChannel(ReadMarking::kRead);
    // From here on the items are the hits, so the marking of the channel left had to come before.
    model_->showSearchResults(request.query, answer.hits);
    const int reselect = selected ? model_->read([&selected](const ChannelCatalogue& catalogue) {
        return FindItem(catalogue.items, *selected).value_or(0);
    })
                                  : 0;
    presentSearch(reselect);
    if (!again && layoutMode() == 2)
        host_.post(command::FocusItemList);
    // Channels left out while the index was being written: during a refresh its end searches again; else
    // the writer (the follower catching up after the refresh, another program) is soon done.
    if (!answer.leftOut.empty() && host_.dispatch(command::IsRefreshing) == 0)
        completeSearch_->start();
}

// Puts the model's results into the widgets, with hit reselect selected if the list has that many.
void CataloguePanes::presentSearch(int reselect) {
    // With no channel selected in the tree its index is negative, which is how showChannelNow
    // recognises a request to show the results again.
    tree_->selectNone();
    marking_->stopChannelTimer();
    if (layoutMode() == 1) {
        preview_->clearPage();
        sendSearchPage();
        if (settings_.markReadEnabled != 0)
            marking_->startChannelTimer();
        return;
    }
    list_->refresh(true, true);
    // Row 0 needs no step of its own, as the refreshed list starts there, and a row beyond the end
    // is ignored when the results have become fewer.
    if (reselect > 0 && reselect < list_->itemCount()) {
        list_->setSelectionQuietly(reselect);
        list_->select(reselect, true, true);
    }
    showCurrentItem();
    model_->setShownItem(list_->selection(), !readerClosed_);
}

void CataloguePanes::sendSearchPage() {
    // The four values are copied in one locked read, so the generation belongs to the same hits as
    // the folders and the query.
    auto [generation, hasHits, query, folders] = model_->read([this](const ChannelCatalogue& catalogue) {
        const SearchChannel& search = model_->search();
        return std::tuple(search.generation(), !catalogue.items.empty(), search.query(), search.channelFolders());
    });
    // The hits' pictures are each in its own channel's folder.
    preview_->setImageFolders(std::move(folders));
    if (!hasHits) {
        SendNoHitsPage(*preview_, query);
        return;
    }
    preview_->showSlicedPage([this, generation, slices = std::make_shared<SearchPageSlices>(query)](PageSink& sink) {
        CatalogueLock lock(catalogue_.structureLock);
        const SearchChannel& search = model_->search();
        // The generation is compared and not the query, because a repeated search has the same
        // words but may have other hits; a page begun for the old ones then ends.
        if (search.generation() != generation)
            return false;
        return slices->sendSlice(
            sink, catalogue_.items, [&search](int item) { return search.itemFile(item); }, kChannelPageSliceUnits);
    });
}

// Ends the search and returns to the channel shown before it. The result tells whether there were
// results to leave.
bool CataloguePanes::leaveSearch() {
    if (!model_->search().active())
        return false;
    // Comes first, so that an answer still under way does not bring the results back.
    searches_->cancel();
    const std::optional<std::int32_t> before = channelBeforeSearch();
    // If the earlier channel no longer exists, the one saved in the settings is tried.
    tree_->selectChannel(before.value_or(settings_.selectedChannel), true);
    // The index is read back from the tree, which may have found nothing to select.
    const int index = tree_->selectedChannel();
    if (index < 0) {
        // No channel to go back to: an empty list.
        model_->showChannel(kNoChannel);
        list_->refresh(true, true);
        preview_->clearPage();
        return true;
    }
    // At once: the way back is not one of a burst of channels to pace.
    showChannelNow(index);
    return true;
}

// The channel is remembered by its folder, since its index can change while the results show: one
// that was at 2 and has moved to 5 is still found. A deleted channel gives nothing.
std::optional<std::int32_t> CataloguePanes::channelBeforeSearch() const {
    return model_->read([this](const ChannelCatalogue& catalogue) {
        const std::optional<std::u16string>& folder = model_->search().shownBefore();
        return folder ? ChannelIndexOfFolder(catalogue, *folder) : std::nullopt;
    });
}

std::optional<QString> CataloguePanes::searchTitle() const {
    if (!model_->search().active())
        return std::nullopt;
    return SearchTitle(model_->search().query());
}

std::unique_ptr<ReadingPanes> CreateReadingPanes(PanesHost& host) {
    return std::make_unique<CataloguePanes>(host);
}

} // namespace fv::ui
