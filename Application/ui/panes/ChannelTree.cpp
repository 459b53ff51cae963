/*
 * Shows the catalogue as a tree of groups and channels, and turns clicks, keys, drags and menu
 * commands into calls on the model or request signals for the owner. Nodes carry a group flag, a
 * full name and a channel index; titles and unread state are read from the model, whose signals
 * lead back to rebuild or to relabelling of single nodes. Selection changes pass through
 * currentChanged, where quiet_, lastSelected_, keyboardChange_ and dropDown_ decide what is
 * announced. A rebuild destroys the nodes, so code that changes the model carries positions and
 * indexes across the call.
 */
#include "ChannelTree.h"

#include "CatalogueModel.h"
#include "store/AppSettings.h"
#include "store/CatalogueGroups.h"
#include "ui/common/Commands.h"
#include "ui/common/FitTextWithEllipsis.h"
#include "ui/common/SharedFont.h"
#include "ui/common/StringTable.h"
#include "ui/common/TapAndHold.h"

#include <QAbstractItemDelegate>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>

namespace fv::ui {
namespace {

using namespace command;

// Set on group nodes alone; a channel node has no value here, which reads as false.
constexpr int kGroupRole = Qt::UserRole;
// The uncut name, kept apart from the display text, which is cut to the width. Fitting, label
// editing and the accessible text start from it.
constexpr int kFullNameRole = Qt::UserRole + 1;
constexpr int kChannelRole = Qt::UserRole + 2; // the channel's index, on channel nodes

QString ToQString(const std::u16string& text) {
    return QString::fromStdU16String(text);
}

// A node of the tree. Its picture is asked of the tree when the view draws it, so that site icons are read
// for the nodes on screen only.
// A node's picture and cut label are made when the node is first shown (drawn, or read by a screen
// reader): measuring a thousand titles and reading a thousand icons before the window shows would be
// most of a large catalogue's start-up.
class TreeNode : public QTreeWidgetItem {
  public:
    // Answers picture and label from the tree and leaves the other roles to the stored data. A
    // node not yet in a tree has no treeWidget(), so it takes the base path as well. The node
    // being edited also shows its stored text, which editLabel has set to the full name.
    QVariant data(int column, int role) const override {
        const auto* tree = column == 0 ? qobject_cast<const ChannelTree*>(treeWidget()) : nullptr;
        if (tree != nullptr && role == Qt::DecorationRole)
            return tree->iconOf(this);
        if (tree != nullptr && role == Qt::DisplayRole && !tree->isEditing(this)) {
            if (!labelFitted_) {
                label_ = tree->fittedLabel(this);
                labelFitted_ = true;
            }
            return label_;
        }
        return QTreeWidgetItem::data(column, role);
    }

    // The name, the font or the width changed: the label is cut again when next shown.
    void forgetLabel() { labelFitted_ = false; }

  private:
    // Mutable because data() is const and fills the cache on first use.
    mutable QString label_;
    mutable bool labelFitted_ = false;
};

} // namespace

ChannelTree::ChannelTree(CatalogueModel& model, const DisplayMetrics& metrics, QWidget* parent)
    : QTreeWidget(parent), model_(model), metrics_(metrics), icons_(metrics),
      normalFont_(SharedFont(metrics, 13)), boldFont_(SharedFont(metrics, 13, true)), normalMetrics_(normalFont_),
      boldMetrics_(boldFont_) {
    setObjectName(QStringLiteral("rsstreeChannels"));
    setAccessibleName(QStringLiteral("Channels"));
    setColumnCount(1);
    setHeaderLabel(QStringLiteral("Channels"));
    setHeaderHidden(true);
    setFont(normalFont_);
    setIconSize(icons_.size());
    setRootIsDecorated(true);
    // Every row is one line of the same font and icon: the view need not measure each row.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // No click or key opens an editor by itself; editLabel makes one node editable and calls
    // editItem.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setAutoExpandDelay(2000);
    verticalScrollBar()->setAccessibleName(QStringLiteral("Channels scroll bar"));
    // Defaults until the owner sets its own callbacks: each question is answered with no, so
    // nothing is deleted and no custom order is adopted, and no refresh counts as running.
    ask = [](const QString&, const QString&, bool) { return false; };
    refreshing = [] { return false; };
    // Started when the selected channel is tapped again in the drop-down, and stopped by the next
    // press. A second press within 200 ms thus keeps the list open.
    closeTimer_.setSingleShot(true);
    closeTimer_.setInterval(200);
    connect(&closeTimer_, &QTimer::timeout, this, [this] {
        emit closeDropDown();
        emit request(FocusItemList, 0);
    });
    connect(&model_, &CatalogueModel::structureChanged, this, &ChannelTree::rebuild);
    connect(&model_, &CatalogueModel::channelChanged, this, &ChannelTree::updateChannelNode);
    // A negative index stands for all channels, so every label is refreshed.
    connect(&model_, &CatalogueModel::countsChanged, this, [this](int index) {
        if (index < 0)
            refreshLabels();
        else
            updateChannelNode(index);
    });
    connect(&model_, &CatalogueModel::groupChanged, this, &ChannelTree::updateGroupNode);
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { currentChanged(current); });
    // The signal comes for any change to a node's data, so changes to nodes other than the edited
    // one are ignored here.
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* node) {
        if (node == editing_)
            labelEdited(node);
    });
    connect(itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        // Left without a change: the label is cut again.
        if (editing_ != nullptr) {
            QTreeWidgetItem* node = editing_;
            node->setFlags(node->flags() & ~Qt::ItemIsEditable);
            editing_ = nullptr;
            fitNode(node);
        }
    });
    tapAndHold_ = new TapAndHold(*viewport());
    connect(tapAndHold_, &TapAndHold::triggered, this, &ChannelTree::openMenu);
}

ChannelTree::~ChannelTree() {
    // The views below this class still signal while they are torn down (an editor closing, the current
    // node going): nothing of this class may hear it.
    disconnect(itemDelegate(), nullptr, this, nullptr);
    disconnect(this, nullptr, this, nullptr);
}

bool ChannelTree::isGroupNode(const QTreeWidgetItem* node) {
    return node != nullptr && node->data(0, kGroupRole).toBool();
}

QString ChannelTree::fullName(const QTreeWidgetItem* node) const {
    return node == nullptr ? QString() : node->data(0, kFullNameRole).toString();
}

// The row among the top-level nodes equals the position in catalogue.groups, because rebuild puts
// all groups before the ungrouped channels. Gives -1 for a channel or null.
int ChannelTree::groupPositionOf(const QTreeWidgetItem* node) const {
    return isGroupNode(node) ? indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(node)) : -1;
}

// For a channel node the group is its parent. An ungrouped channel has none and gives 0, the same
// id by which rebuild recognises ungrouped channels.
std::int32_t ChannelTree::groupIdOf(const QTreeWidgetItem* node) const {
    if (node != nullptr && !isGroupNode(node))
        node = node->parent();
    if (node == nullptr)
        return 0;
    return model_.read([position = groupPositionOf(node)](const ChannelCatalogue& catalogue) {
        return GroupIdAt(catalogue, position);
    });
}

// The group test must come first: a group node has no channel role, and toInt() would turn that
// into 0, a valid channel index.
int ChannelTree::channelOf(const QTreeWidgetItem* node) const {
    if (node == nullptr || isGroupNode(node))
        return -1;
    return node->data(0, kChannelRole).toInt();
}

// Null for an index out of range, and also for a channel that got no node in the last rebuild, so
// callers have to test the result.
QTreeWidgetItem* ChannelTree::nodeOfChannel(int index) const {
    return index >= 0 && index < static_cast<int>(channelNodes_.size()) ? channelNodes_[index] : nullptr;
}

// Makes all nodes anew from the catalogue. It stays quiet throughout, so neither the clearing nor
// the restored selection is announced as a choice of channel.
void ChannelTree::rebuild() {
    quiet_ = true;
    // clear() deletes the nodes, so the pointer to the edited one has to go before it.
    editing_ = nullptr;
    clear();
    lastSelected_ = nullptr;
    model_.read([this](const ChannelCatalogue& catalogue) {
        icons_.rebuild(catalogue);
        // Nodes are labelled before they join the tree: a change to a node in the tree is announced to
        // the view, one by one.
        channelNodes_.assign(catalogue.channels.size(), nullptr);
        // Makes the node of one channel and enters it in channelNodes_, so that nodeOfChannel
        // finds it by index wherever it stands in the tree.
        const auto channelNode = [this, &catalogue](std::size_t index) {
            const ChannelRecord& channel = catalogue.channels[index];
            auto* node = new TreeNode;
            channelNodes_[index] = node;
            node->setData(0, kChannelRole, static_cast<int>(index));
            node->setData(0, kFullNameRole, ToQString(channel.title));
            node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
            labelNode(node, false, !channel.allRead);
            return node;
        };
        QList<QTreeWidgetItem*> roots;
        for (const GroupRecord& group : catalogue.groups) {
            auto* node = new TreeNode;
            node->setData(0, kGroupRole, true);
            node->setData(0, kFullNameRole, ToQString(group.name));
            node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
                           Qt::ItemIsDropEnabled);
            labelNode(node, true, false);
            // Children keep catalogue order. With group 7 and channels 0, 1, 2 whose groupId is 7,
            // 0, 7, the group holds channels 0 and 2, and channel 1 follows at top level. A
            // channel whose non-zero groupId matches no group gets no node, and its slot in
            // channelNodes_ stays null.
            for (std::size_t index = 0; index < catalogue.channels.size(); ++index)
                if (catalogue.channels[index].groupId == group.id)
                    node->addChild(channelNode(index));
            roots.append(node);
        }
        // Ungrouped channels come after the groups; groupPositionOf and updateGroupNode rely on
        // this order.
        for (std::size_t index = 0; index < catalogue.channels.size(); ++index)
            if (catalogue.channels[index].groupId == 0)
                roots.append(channelNode(index));
        addTopLevelItems(roots);
    });
    expandAll();
    // If the stored index has no node, selectChannel falls back to the first channel and writes
    // that one to the settings.
    selectChannel(model_.settings().selectedChannel, true);
    quiet_ = false;
}

// The nodes can stay as they are: they ask iconOf for their picture when drawn, so new icons and a
// repaint are enough.
void ChannelTree::rebuildIcons() {
    model_.read([this](const ChannelCatalogue& catalogue) { icons_.rebuild(catalogue); });
    viewport()->update();
}

const QIcon& ChannelTree::iconOf(const QTreeWidgetItem* node) const {
    return isGroupNode(node) ? icons_.group() : icons_.channel(channelOf(node));
}

// Brings names and unread state up to date without remaking nodes, so selection and expansion
// survive. Signals are blocked because each setData would otherwise raise itemChanged.
void ChannelTree::refreshLabels(bool deselect) {
    const QSignalBlocker blocker(this);
    model_.read([this](const ChannelCatalogue& catalogue) {
        // Bounded by both counts, since the catalogue and the tree are walked side by side.
        for (int position = 0; position < GroupCount(catalogue) && position < topLevelItemCount(); ++position) {
            QTreeWidgetItem* node = topLevelItem(position);
            node->setData(0, kFullNameRole, ToQString(catalogue.groups[position].name));
            // The label is left alone while its editor is open; only the stored full name follows
            // the catalogue.
            if (node != editing_)
                labelNode(node, true, false);
        }
        for (int index = 0; index < ChannelCount(catalogue); ++index) {
            QTreeWidgetItem* node = nodeOfChannel(index);
            if (node == nullptr)
                continue;
            const ChannelRecord& channel = catalogue.channels[index];
            node->setData(0, kFullNameRole, ToQString(channel.title));
            if (node != editing_)
                labelNode(node, false, !channel.allRead);
        }
    });
    if (deselect)
        clearSelection();
}

// The scroll bar's width is taken off whether or not the bar is showing, so its coming and going
// does not change the cut. With a width of 300, a bar of 17 and a scale of one, a top-level label
// gets 300 - 43 - 17 = 240 and one inside a group 221.
int ChannelTree::labelWidth(bool inGroup) const {
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return width() - Scale(metrics_, 43) - bar - (inGroup ? Scale(metrics_, 19) : 0);
}

// Relabels a node when the caller does not know its unread state, which is looked up here. For a
// group the catalogue is not read at all.
void ChannelTree::fitNode(QTreeWidgetItem* node) {
    const bool group = isGroupNode(node);
    const int index = channelOf(node);
    const bool unread = !group && model_.read([index](const ChannelCatalogue& catalogue) {
        return IsChannelIndex(catalogue, index) && !catalogue.channels[index].allRead;
    });
    labelNode(node, group, unread);
}

// Takes the weight from the node's own font, so labelNode must have set that font before the label
// is measured. Having a parent means standing inside a group, where less width is left.
QString ChannelTree::fittedLabel(const QTreeWidgetItem* node) const {
    const QFontMetrics& metrics = node->font(0).bold() ? boldMetrics_ : normalMetrics_;
    return FitTextWithEllipsis(metrics, fullName(node), labelWidth(node->parent() != nullptr));
}

// Sets font and accessible texts but only drops the cached label; fittedLabel cuts it when the
// node is next shown. In the manage presentation unread channels are not bold. The cast holds
// because rebuild creates every node as a TreeNode.
void ChannelTree::labelNode(QTreeWidgetItem* node, bool group, bool unread) {
    const bool bold = unread && !manage_;
    node->setFont(0, bold ? boldFont_ : normalFont_);
    static_cast<TreeNode*>(node)->forgetLabel();
    // While rebuild is still assembling nodes they belong to no tree, and there is nothing to
    // repaint.
    if (node->treeWidget() != nullptr)
        viewport()->update();
    // A screen reader gets the full name, not the one cut with an ellipsis.
    node->setData(0, Qt::AccessibleTextRole, fullName(node));
    node->setData(0, Qt::AccessibleDescriptionRole,
                  group  ? QStringLiteral("group")
                  : bold ? QStringLiteral("unread")
                         : QStringLiteral("read"));
}

void ChannelTree::forgetLabels() {
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        static_cast<TreeNode*>(*it)->forgetLabel();
    viewport()->update();
}

// The node lookup doubles as the range check for the catalogue access below, which holds as long
// as a change in the number of channels is followed by a rebuild.
void ChannelTree::updateChannelNode(int index) {
    QTreeWidgetItem* node = nodeOfChannel(index);
    if (node == nullptr || node == editing_)
        return;
    const QSignalBlocker blocker(this);
    const auto [title, unread] = model_.read([index](const ChannelCatalogue& catalogue) {
        const ChannelRecord& channel = catalogue.channels[index];
        return std::pair(ToQString(channel.title), !channel.allRead);
    });
    node->setData(0, kFullNameRole, title);
    labelNode(node, false, unread);
}

// The row may be out of range or hold an ungrouped channel; isGroupNode turns away both, as it is
// false for null.
void ChannelTree::updateGroupNode(int position) {
    QTreeWidgetItem* node = topLevelItem(position);
    if (!isGroupNode(node) || node == editing_)
        return;
    const QSignalBlocker blocker(this);
    node->setData(0, kFullNameRole, model_.read([position](const ChannelCatalogue& catalogue) {
        return IsGroupPosition(catalogue, position) ? ToQString(catalogue.groups[position].name) : QString();
    }));
    labelNode(node, true, false);
}

void ChannelTree::setDropDown(bool on) {
    dropDown_ = on;
    setFrameShape(on ? QFrame::Box : QFrame::NoFrame);
}

// Switching it on also leaves the drop-down look; switching it off does not bring that back. The
// labels are refreshed because bold type depends on manage_.
void ChannelTree::setManagePresentation(bool on) {
    manage_ = on;
    if (on)
        setDropDown(false);
    refreshLabels();
}

int ChannelTree::selectedChannel() const {
    return channelOf(currentItem());
}

// Makes node current, announced or not. The previous quiet_ is put back rather than cleared,
// because rebuild calls this while it is itself quiet and must stay so.
void ChannelTree::selectNode(QTreeWidgetItem* node, bool quiet) {
    const bool wasQuiet = quiet_;
    quiet_ = quiet;
    setCurrentItem(node);
    // currentChanged returns early when quiet and does not note the node, so it is noted here.
    // Otherwise a later signal for the same node would count as a new choice.
    if (quiet)
        lastSelected_ = node;
    quiet_ = wasQuiet;
    if (node != nullptr)
        scrollToItem(node);
}

void ChannelTree::selectChannel(int index, bool quiet) {
    QTreeWidgetItem* node = nodeOfChannel(index);
    if (node == nullptr) {
        // No such channel: the first one.
        for (QTreeWidgetItemIterator it(this); *it && node == nullptr; ++it)
            if (!isGroupNode(*it))
                node = *it;
    }
    // An announced selection stores the index in currentChanged instead; the quiet one has to do
    // it here.
    if (node != nullptr && quiet)
        model_.settings().selectedChannel = channelOf(node);
    selectNode(node, quiet);
}

void ChannelTree::selectNone() {
    selectNode(nullptr, true);
}

void ChannelTree::selectGroup(int position) {
    selectNode(topLevelItem(position), true);
}

// Steps through all nodes in tree order, collapsed groups included, wraps at the ends and skips
// groups. Returns false only when there is no channel to go to.
bool ChannelTree::selectAdjacentChannel(int step) {
    std::vector<QTreeWidgetItem*> nodes;
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        if (!isGroupNode(*it))
            nodes.push_back(*it);
    if (nodes.empty())
        return false;
    // From a group node the walk starts inside it: its first child forwards, the node before it backwards.
    QTreeWidgetItem* current = currentItem();
    int from = -1;
    std::vector<QTreeWidgetItem*> all;
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        all.push_back(*it);
    const auto at = std::find(all.begin(), all.end(), current);
    const int count = static_cast<int>(all.size());
    // Without a current node the walk starts just outside the list, at -1 or at count, so that the
    // first step lands on the first or the last node.
    int position = at == all.end() ? (step > 0 ? -1 : count) : static_cast<int>(at - all.begin());
    for (int k = 0; k < count; ++k) {
        // The second modulo keeps the result from going negative. With nodes G, a, b, c, a step of
        // -1 from a gives 0, the group, then (-1 % 4 + 4) % 4 = 3, which is c.
        position = ((position + step) % count + count) % count;
        if (!isGroupNode(all[position])) {
            from = position;
            break;
        }
    }
    if (from < 0)
        return false;
    // The walk also finds nodes in a collapsed group, which would otherwise be selected out of
    // sight.
    if (QTreeWidgetItem* parent = all[from]->parent())
        parent->setExpanded(true);
    // Marks the change as made by stepping, so that currentChanged leaves an open drop-down alone.
    // It is reset afterwards because currentChanged may return before doing so, or not run at all.
    keyboardChange_ = true;
    selectNode(all[from], false);
    keyboardChange_ = false;
    return true;
}

// The one place where a new selection is announced. A group or an empty selection updates the move
// buttons but leaves selectedChannel as it was.
void ChannelTree::currentChanged(QTreeWidgetItem* current) {
    if (quiet_ || current == lastSelected_)
        return;
    emit request(UpdateMoveButtons, 0);
    lastSelected_ = current;
    const int index = channelOf(current);
    // Picking a channel with the pointer finishes the drop-down; moving through it with the keys
    // keeps it open.
    if (dropDown_ && !keyboardChange_ && index >= 0) {
        emit closeDropDown();
        emit request(FocusItemList, 0);
    }
    if (index >= 0) {
        // Stored before channelChosen goes out, so its listeners find the new index in the
        // settings. In the manage presentation the choice is stored but not announced.
        model_.settings().selectedChannel = index;
        if (!manage_)
            emit channelChosen(index);
    }
    keyboardChange_ = false;
}

void ChannelTree::mousePressEvent(QMouseEvent* event) {
    closeTimer_.stop();
    QTreeWidgetItem* node = itemAt(event->position().toPoint());
    // Has to be worked out before the base class handles the press, which may change the current
    // item. A tap on the channel already current raises no change signal, so the drop-down must be
    // closed from the release. The rectangle test leaves out the indentation beside the node.
    tappedSelected_ = dropDown_ && node != nullptr && node == currentItem() && !isGroupNode(node) &&
                      visualItemRect(node).contains(event->position().toPoint());
    QTreeWidget::mousePressEvent(event);
}

void ChannelTree::mouseReleaseEvent(QMouseEvent* event) {
    QTreeWidget::mouseReleaseEvent(event);
    // A press held long enough to count as tap-and-hold opens the menu and must not close the list
    // as well.
    if (tappedSelected_ && !tapAndHold_->held())
        closeTimer_.start();
    tappedSelected_ = false;
}

void ChannelTree::keyPressEvent(QKeyEvent* event) {
    QTreeWidgetItem* node = currentItem();
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Left and right leave the tree only from a channel in the normal presentation. On a group
        // they go to the base class, which collapses and expands it.
        if (node != nullptr && !isGroupNode(node) && !dropDown_ && !manage_) {
            emit request(event->key() == Qt::Key_Left ? NavigateLeft : NavigateRight, 0);
            return;
        }
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        keyboardChange_ = true;
        QTreeWidget::keyPressEvent(event);
        keyboardChange_ = false;
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Swallowed here so that keyReleaseEvent alone acts on it; an open editor still gets the
        // key.
        if (state() != QAbstractItemView::EditingState)
            return; // acts when released
        break;
    default:
        break;
    }
    QTreeWidget::keyPressEvent(event);
}

// Repeats of a held key are left to the base class, so holding Return does not toggle a group over
// and over.
void ChannelTree::keyReleaseEvent(QKeyEvent* event) {
    QTreeWidgetItem* node = currentItem();
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat() &&
        node != nullptr && state() != QAbstractItemView::EditingState) {
        if (isGroupNode(node)) {
            node->setExpanded(!node->isExpanded());
        } else if (dropDown_) {
            emit closeDropDown();
            emit request(FocusItemList, 0);
        } else if (!manage_) {
            emit request(NavigateReturn, 0);
        }
        return;
    }
    QTreeWidget::keyReleaseEvent(event);
}

void ChannelTree::resizeEvent(QResizeEvent* event) {
    QTreeWidget::resizeEvent(event);
    // Labels are cut to the width: a change of height keeps them.
    if (event->size().width() != event->oldSize().width())
        forgetLabels();
}

// Selects the node under the point first, since the commands work on the current item; a point
// beside every node clears the selection. keyboardChange_ keeps that selection from closing the
// drop-down under the menu.
void ChannelTree::openMenu(QPoint point) {
    keyboardChange_ = true;
    QTreeWidgetItem* node = itemAt(point);
    if (node != nullptr && visualItemRect(node).contains(point))
        setCurrentItem(node);
    else
        setCurrentItem(nullptr);
    keyboardChange_ = false;
    node = currentItem();
    const bool busy = refreshing();
    QMenu menu(this);
    menu.setAccessibleName(QStringLiteral("Channel menu"));
    const auto add = [&menu](const QString& text, int id, bool enabled) {
        QAction* action = menu.addAction(text);
        action->setData(id);
        action->setEnabled(enabled);
    };
    add(QStringLiteral("Add Group"), TreeAddGroup, !busy);
    add(QStringLiteral("Add Channel"), TreeAddChannel, !busy);
    add(QStringLiteral("Delete"), TreeDelete, node != nullptr && !busy);
    add(QStringLiteral("Edit"), TreeEdit, node != nullptr);
    menu.addSeparator();
    if (!manage_) {
        // Enabled without a selected node, because it works on the catalogue's current channel.
        add(QStringLiteral("Mark as Read/Unread"), TreeMarkReadUnread, true);
        menu.addSeparator();
    }
    add(QStringLiteral("Properties"), Properties, node != nullptr && !isGroupNode(node) && !busy);
    if (!manage_)
        add(QStringLiteral("Refresh"), TreeRefresh, node != nullptr);
    if (QAction* chosen = menu.exec(viewport()->mapToGlobal(point)))
        runCommand(chosen->data().toInt());
}

// Asks again whether a refresh is running, although openMenu has disabled the entries: exec()
// processes events, so a refresh can begin while the menu is open.
void ChannelTree::runCommand(int command) {
    QTreeWidgetItem* node = currentItem();
    switch (command) {
    case TreeAddChannel:
        if (!refreshing())
            emit request(Subscribe, groupIdOf(node));
        break;
    case TreeAddGroup:
        if (!refreshing())
            addGroup();
        break;
    case TreeDelete:
        deleteSelected();
        break;
    case TreeEdit:
        editLabel();
        break;
    case TreeMarkReadUnread:
        markReadUnread();
        break;
    case Properties:
        if (dropDown_)
            emit closeDropDown();
        if (channelOf(node) >= 0 && !refreshing())
            emit request(Properties, channelOf(node));
        break;
    case TreeRefresh:
        // The argument is the group's position here, whereas Subscribe above is sent the group's
        // id.
        if (isGroupNode(node))
            emit request(RefreshGroup, groupPositionOf(node));
        else if (channelOf(node) >= 0)
            emit request(RefreshChannel, channelOf(node));
        break;
    default:
        break;
    }
}

void ChannelTree::addGroup() {
    AppSettings& settings = model_.settings();
    // The end of the groups, used unless a custom order is in force and the selection lies in or
    // on a group. With groups A, B, C and a channel of A selected, the new group is asked for at 0
    // + 1 = 1.
    int position = model_.read([](const ChannelCatalogue& catalogue) { return GroupCount(catalogue); });
    QTreeWidgetItem* node = currentItem();
    if (settings.customSort != 0 && node != nullptr) {
        // After the nearest group node at or above the selection.
        if (isGroupNode(node))
            position = indexOfTopLevelItem(node) + 1;
        else if (node->parent() != nullptr)
            position = indexOfTopLevelItem(node->parent()) + 1;
    }
    // Kept across the call because a rebuild runs selectChannel, which can write this setting.
    const int selected = settings.selectedChannel;
    const int shown = model_.addGroup(position, u"New Group");
    settings.selectedChannel = selected;
    // Uses the position the model returned, not the one asked for. The group must be current
    // before editLabel, which edits the current item.
    selectGroup(shown);
    editLabel();
}

// The full name goes into the stored text, and editing_ makes data() show that text in place of
// the cut label. Signals are blocked so that preparing the node is not taken for an edit.
void ChannelTree::editLabel() {
    QTreeWidgetItem* node = currentItem();
    if (node == nullptr)
        return;
    const QSignalBlocker blocker(this);
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    node->setText(0, fullName(node));
    editing_ = node;
    editItem(node);
}

void ChannelTree::labelEdited(QTreeWidgetItem* node) {
    const QString text = node->text(0); // the edited full name, while the node still counts as edited
    // Cleared before the model is told, since updateChannelNode and updateGroupNode pass over the
    // node in editing_ and would leave the old label standing.
    editing_ = nullptr;
    const bool group = isGroupNode(node);
    // Position and index are read before the rename, as a rebuild in its course would delete the
    // node.
    const int position = groupPositionOf(node);
    const int index = channelOf(node);
    {
        const QSignalBlocker blocker(this);
        node->setFlags(node->flags() & ~Qt::ItemIsEditable);
    }
    // An empty name is refused: the full name was not touched by the editor, so the label is
    // simply cut from it again.
    if (text.isEmpty()) {
        fitNode(node);
        return;
    }
    // A new name can change the group's place in the order, so the position returned is the one
    // selected.
    if (group)
        selectGroup(model_.renameGroup(position, text.toStdU16String()));
    else if (index >= 0)
        model_.renameChannel(index, text.toStdU16String());
}

void ChannelTree::deleteSelected() {
    QTreeWidgetItem* node = currentItem();
    if (node == nullptr || refreshing())
        return;
    const bool group = isGroupNode(node);
    QString question;
    if (group)
        question = node->childCount() > 0
                       ? QStringLiteral("The group will be deleted along with its content. Are you sure? ")
                       : QStringLiteral("The group will be deleted. Are you sure? ");
    else
        question = QStringLiteral("The channel will be deleted. Are you sure? ");
    // Asked before anything is changed; a no leaves tree and catalogue as they are.
    if (!ask(question, QStringLiteral("Confirm Delete"), false))
        return;

    // The place of the node, to select what stands there afterwards.
    const int top = indexOfTopLevelItem(node->parent() != nullptr ? node->parent() : node);
    // -1 for a group or an ungrouped channel, whose place is given by the top-level row alone.
    const int child = node->parent() != nullptr ? node->parent()->indexOfChild(node) : -1;
    if (group)
        model_.deleteGroup(top);
    else
        model_.deleteChannel(channelOf(node));

    QTreeWidgetItem* next = nullptr;
    // The node now at the old place is taken, or the last one if the place was at the end.
    // Deleting the third of three channels gives child = 2 with two left, so min(2, 1) picks the
    // second. An emptied group yields the group itself, which the step below passes over.
    if (child >= 0 && topLevelItem(top) != nullptr) {
        QTreeWidgetItem* parent = topLevelItem(top);
        next = parent->childCount() > 0 ? parent->child(std::min(child, parent->childCount() - 1)) : parent;
    } else if (topLevelItemCount() > 0) {
        next = topLevelItem(std::min(top, topLevelItemCount() - 1));
    }
    // A group in the way: the next channel after it.
    if (isGroupNode(next)) {
        QTreeWidgetItemIterator it(next);
        next = nullptr;
        for (++it; *it && next == nullptr; ++it)
            if (!isGroupNode(*it))
                next = *it;
    }
    lastSelected_ = nullptr;
    // With no channel found, -1 tells the listeners that none is chosen.
    if (next == nullptr) {
        setCurrentItem(nullptr);
        emit channelChosen(-1);
        return;
    }
    selectNode(next, false);
}

// Goes by the catalogue's current channel, which need not be the node selected in the tree.
// Without a valid one nothing is requested.
void ChannelTree::markReadUnread() {
    const std::optional<bool> allRead = model_.read([](const ChannelCatalogue& catalogue) -> std::optional<bool> {
        if (!IsChannelIndex(catalogue, catalogue.currentChannel))
            return std::nullopt;
        return catalogue.channels[catalogue.currentChannel].allRead;
    });
    // A channel all read becomes unread; any other becomes read.
    if (allRead)
        emit request(*allRead ? MarkAllUnread : MarkAllRead, 0);
}

// Must succeed before a node is moved by hand. While the order by name applies, the user is asked
// and that order is taken over as the custom one, so the move starts from what is on screen. False
// means the user declined.
bool ChannelTree::adoptCustomOrder() {
    if (!model_.nameOrderApplied())
        return true;
    if (!ask(QStringLiteral("A new custom sorting will be created. Continue anyway?"), text(Text::Title), true))
        return false;
    model_.adoptNameOrder();
    emit request(SortCustom, 0);
    return true;
}

bool ChannelTree::canMove(int direction) const {
    const QTreeWidgetItem* node = currentItem();
    if (node == nullptr)
        return false;
    if (isGroupNode(node))
        return model_.canStepGroup(groupPositionOf(node), direction);
    return model_.canStepChannel(channelOf(node), direction);
}

// Runs a move that returns the group's new position, or nothing if it did not take place. The
// chosen channel is kept across it, as in addGroup, and the group is selected again where it now
// stands.
void ChannelTree::moveGroup(const std::function<std::optional<int>()>& move) {
    AppSettings& settings = model_.settings();
    const int selected = settings.selectedChannel;
    const std::optional<int> moved = move();
    if (!moved)
        return;
    settings.selectedChannel = selected;
    selectGroup(*moved);
}

void ChannelTree::move(int direction) {
    // Whether the move is possible is tested first, so that nobody is asked about a new order for
    // a move that cannot happen.
    if (!canMove(direction) || !adoptCustomOrder())
        return;
    // Fetched only after adoptCustomOrder, which changes the model and may thereby replace the
    // nodes.
    QTreeWidgetItem* node = currentItem();
    if (isGroupNode(node))
        moveGroup([this, direction, position = groupPositionOf(node)] { return model_.stepGroup(position, direction); });
    else
        model_.stepChannel(channelOf(node), direction);
}

void ChannelTree::dropEvent(QDropEvent* event) {
    const QPoint point = event->position().toPoint();
    QTreeWidgetItem* dragged = currentItem();
    QTreeWidgetItem* target = itemAt(point);
    // The base class is not called, and the ignored action keeps the view from removing the
    // dragged row after the drop. The model carries out the move instead.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (dragged == nullptr || target == nullptr || target == dragged || refreshing() || !adoptCustomOrder()) {
        selectNode(dragged, true);
        return;
    }
    // The last few pixels of the row count as its lower edge. For a row from y = 100 to 119 at a
    // scale of one, that is from 114 on.
    const bool nearBottom = point.y() >= visualItemRect(target).bottom() - Scale(metrics_, 5);
    // The target as a place in the catalogue: a group by its position with kNoChannel, a channel
    // by what TreePositionOf gives for its index.
    const TreeNodePlace place =
        isGroupNode(target) ? TreeNodePlace{groupPositionOf(target), kNoChannel}
                            : model_.read([index = channelOf(target)](const ChannelCatalogue& catalogue) {
                                  return TreePositionOf(catalogue, index);
                              });
    if (isGroupNode(dragged))
        moveGroup([this, &place, nearBottom, position = groupPositionOf(dragged)] {
            return model_.dropGroup(position, place, nearBottom);
        });
    else
        model_.dropChannel(channelOf(dragged), place, nearBottom);
}

} // namespace fv::ui
