/*
 * Fills a channel tree, an item list and a preview from the catalogue, and writes the chosen
 * channel back to the catalogue and the settings. Selecting a tree node leads to showChannel,
 * which loads that channel's items and refills the list; selecting a row leads to showCurrentItem,
 * which fills the preview. Code that refills a widget blocks its signals, so these handlers do not
 * run on half-built content. Catalogue records are read and changed under structureLock.
 */
#include "SimplePanes.h"

#include "MainWindow.h"

#include "store/Catalogue.h"
#include "store/CatalogueItems.h"
#include "store/CatalogueStorage.h"

#include <QListWidget>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTreeWidget>

namespace fv::ui {
namespace {

constexpr int kChannelRole = Qt::UserRole; // a channel node's index in the catalogue; -1 on a group

QString ToQString(const std::u16string& text) {
    return QString::fromStdU16String(text);
}

QString ToQString(const std::optional<std::u16string>& text) {
    return text ? QString::fromStdU16String(*text) : QString();
}

QTreeWidgetItem* ChannelNode(const ChannelRecord& channel, int index) {
    auto* node = new QTreeWidgetItem({ToQString(channel.title)});
    node->setData(0, kChannelRole, index);
    QFont font = node->font(0);
    // Bold marks a channel that still has unread items.
    font.setBold(!channel.allRead);
    node->setFont(0, font);
    return node;
}

} // namespace

// The three widgets are children of window, which deletes them. The handlers are connected before
// rebuildTree, but that blocks the tree's signals, so constructing the panes loads no items.
SimplePanes::SimplePanes(ChannelCatalogue& catalogue, AppSettings& settings, QWidget& window)
    : catalogue_(catalogue), settings_(settings), tree_(new QTreeWidget(&window)),
      items_(new QListWidget(&window)), preview_(new QTextBrowser(&window)) {
    tree_->setHeaderHidden(true);
    tree_->setAccessibleName(QStringLiteral("Channels"));
    items_->setAccessibleName(QStringLiteral("Items"));
    preview_->setAccessibleName(QStringLiteral("Preview"));
    // A clicked link must not make the browser navigate and replace the preview.
    preview_->setOpenLinks(false);
    QObject::connect(tree_, &QTreeWidget::currentItemChanged, tree_, [this] { showChannel(-1); });
    QObject::connect(items_, &QListWidget::currentRowChanged, items_, [this] { showCurrentItem(); });
    rebuildTree();
}

SimplePanes::~SimplePanes() = default;

LayoutPanes SimplePanes::widgets() {
    return {tree_, items_, preview_};
}

void SimplePanes::rebuildTree() {
    // Without this, clearing the tree and restoring the selection below would each run showChannel
    // and load items.
    const QSignalBlocker blocker(tree_);
    tree_->clear();
    CatalogueLock lock(catalogue_.structureLock);
    for (const GroupRecord& group : catalogue_.groups) {
        auto* node = new QTreeWidgetItem({ToQString(group.name)});
        // With -1 on a group, selecting it makes showChannel return early and leave the other
        // panes as they are.
        node->setData(0, kChannelRole, -1);
        for (int k = 0; k < ChannelCount(catalogue_); ++k) {
            if (catalogue_.channels[k].groupId == group.id)
                node->addChild(ChannelNode(catalogue_.channels[k], k));
        }
        tree_->addTopLevelItem(node);
        node->setExpanded(true);
    }
    // Channels with group 0 belong to no group and follow the groups at the top level.
    for (int k = 0; k < ChannelCount(catalogue_); ++k) {
        if (catalogue_.channels[k].groupId == 0)
            tree_->addTopLevelItem(ChannelNode(catalogue_.channels[k], k));
    }
    for (QTreeWidgetItem* node : channelNodes()) {
        if (node->data(0, kChannelRole).toInt() == settings_.selectedChannel)
            tree_->setCurrentItem(node);
    }
}

std::vector<QTreeWidgetItem*> SimplePanes::channelNodes() const {
    std::vector<QTreeWidgetItem*> nodes;
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
        if ((*it)->data(0, kChannelRole).toInt() >= 0)
            nodes.push_back(*it);
    }
    return nodes;
}

int SimplePanes::selectedChannel() const {
    const QTreeWidgetItem* node = tree_->currentItem();
    // Gives -1 for a group as well as for no selection.
    return node != nullptr ? node->data(0, kChannelRole).toInt() : -1;
}

QPixmap SimplePanes::channelIcon(int) const {
    return QPixmap(QStringLiteral(":/res/channel.svg"));
}

// A negative argument stands for the tree's current node. The tree's own selection is not moved
// when an index is passed.
void SimplePanes::showChannel(int channelIndex) {
    const int index = channelIndex >= 0 ? channelIndex : selectedChannel();
    {
        CatalogueLock lock(catalogue_.structureLock);
        // Checked under the lock, since an index stored in a node or in the settings may be past
        // the end of a changed catalogue.
        if (index < 0 || index >= ChannelCount(catalogue_))
            return;
        // LoadCurrentItems is given no index, so currentChannel must name the new channel before
        // the call.
        catalogue_.currentChannel = index;
        settings_.selectedChannel = index;
        LoadCurrentItems(catalogue_);
        // Escaping shows a title such as "a < b" as text, not markup. Both values go into one arg
        // call, since with chained calls a "%2" inside the title would be replaced by the address.
        preview_->setHtml(QStringLiteral("<h3>%1</h3><p>%2</p>")
                              .arg(ToQString(catalogue_.channels[index].title).toHtmlEscaped(),
                                   ToQString(catalogue_.channels[index].url).toHtmlEscaped()));
    }
    fillItemList();
}

void SimplePanes::fillItemList() {
    const QSignalBlocker blocker(items_);
    items_->clear();
    CatalogueLock lock(catalogue_.structureLock);
    for (const FeedItem& item : catalogue_.items) {
        auto* row = new QListWidgetItem(ToQString(item.title), items_);
        QFont font = row->font();
        font.setBold(item.readFlag == 0);
        row->setFont(font);
    }
    // Signals are still blocked, so choosing the first row does not run showCurrentItem and the
    // channel heading set by showChannel stays in the preview.
    if (!catalogue_.items.empty())
        items_->setCurrentRow(0);
}

void SimplePanes::showCurrentItem() {
    const int row = items_->currentRow();
    CatalogueLock lock(catalogue_.structureLock);
    // The current row is -1 in an empty list.
    if (row < 0 || row >= static_cast<int>(catalogue_.items.size()))
        return;
    const FeedItem& item = catalogue_.items[static_cast<std::size_t>(row)];
    preview_->setHtml(QStringLiteral("<h3>%1</h3><p>%2</p><p>%3</p>")
                          .arg(ToQString(item.title).toHtmlEscaped(), ToQString(item.date).toHtmlEscaped(),
                               ToQString(item.link).toHtmlEscaped()));
}

// Loads the items again while keeping the reader's place by row number, not by item: if new items
// come in at the top, the same row shows another item.
void SimplePanes::reloadCurrentChannel() {
    const int row = items_->currentRow();
    {
        CatalogueLock lock(catalogue_.structureLock);
        LoadCurrentItems(catalogue_);
    }
    fillItemList();
    // fillItemList has selected row 0 silently. Going back to row 3 emits the signal and updates
    // the preview; a row beyond the new end leaves row 0 selected.
    if (row >= 0 && row < items_->count())
        items_->setCurrentRow(row);
}

// Changes the node in place, so the selection and the expanded groups survive, which rebuildTree
// would reset.
void SimplePanes::updateChannelNode(int channelIndex) {
    CatalogueLock lock(catalogue_.structureLock);
    if (channelIndex < 0 || channelIndex >= ChannelCount(catalogue_))
        return;
    for (QTreeWidgetItem* node : channelNodes()) {
        if (node->data(0, kChannelRole).toInt() != channelIndex)
            continue;
        QFont font = node->font(0);
        font.setBold(!catalogue_.channels[channelIndex].allRead);
        node->setFont(0, font);
        node->setText(0, ToQString(catalogue_.channels[channelIndex].title));
    }
}

void SimplePanes::markAll(bool read) {
    CatalogueLock lock(catalogue_.structureLock);
    for (std::int32_t k = 0; k < static_cast<std::int32_t>(catalogue_.items.size()); ++k) {
        if ((catalogue_.items[k].readFlag != 0) != read)
            SetItemRead(catalogue_, k, true);
    }
    // Called with the lock held, and fillItemList takes it again, so this relies on a lock that
    // one thread may take twice.
    fillItemList();
}

void SimplePanes::adoptTreeSelection() {
    showChannel(-1);
}

void SimplePanes::resetItemList() {
    // Until a channel has been shown, the one saved in the settings is loaded; afterwards the
    // items already in memory are just listed again.
    if (catalogue_.currentChannel < 0)
        showChannel(settings_.selectedChannel);
    else
        fillItemList();
}

void SimplePanes::clearPreview() {
    preview_->clear();
}

void SimplePanes::setTextSize(int size) {
    QFont font = preview_->font();
    // Size 0 gives 7 points, size 2 gives 11.
    font.setPointSize(7 + 2 * size);
    preview_->setFont(font);
}

void SimplePanes::setDropDownPresentation(bool on) {
    tree_->setFrameShape(on ? QFrame::Box : QFrame::StyledPanel);
}

bool SimplePanes::canMoveSelected(int) const {
    return false;
}

// Does nothing, in keeping with canMoveSelected, which refuses every move.
void SimplePanes::moveSelected(int) {}

bool SimplePanes::selectAdjacentChannel(int step) {
    const std::vector<QTreeWidgetItem*> nodes = channelNodes();
    if (nodes.size() < 2)
        return false;
    const auto at = std::find(nodes.begin(), nodes.end(), tree_->currentItem());
    const int count = static_cast<int>(nodes.size());
    // With a group or nothing selected, counting starts at the first channel, so a step of 1 goes
    // to the second.
    const int from = at == nodes.end() ? 0 : static_cast<int>(at - nodes.begin());
    // Adding count keeps the remainder from going negative: with 4 channels, step -1 from 0 gives
    // 3, the last one. The selection signal then runs showChannel.
    tree_->setCurrentItem(nodes[static_cast<std::size_t>((from + step + count) % count)]);
    return true;
}

bool SimplePanes::selectAdjacentItem(int step) {
    const int row = items_->currentRow() + step;
    // Stops at either end instead of wrapping. With no current row, a step of 1 gives row 0.
    if (row < 0 || row >= items_->count())
        return false;
    items_->setCurrentRow(row);
    return true;
}

void SimplePanes::scrollPreview(int lines) {
    QScrollBar* bar = preview_->verticalScrollBar();
    // The scroll bar clamps the value to its range, so overshooting stops at the top or bottom.
    bar->setValue(bar->value() + lines * bar->singleStep());
}

bool SimplePanes::previewHasFocus() const {
    return preview_->hasFocus();
}

// The panes work on the window's own catalogue and settings, and the window is also the parent of
// their widgets, so they must not be used after it is gone.
std::unique_ptr<ReadingPanes> CreateReadingPanes(MainWindow& window) {
    return std::make_unique<SimplePanes>(window.catalogue(), window.settings(), window);
}

} // namespace fv::ui
