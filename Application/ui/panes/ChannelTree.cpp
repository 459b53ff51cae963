#include "ChannelTree.h"

#include "dialogs/ScreenMessageBox.h"
#include "store/AppSettings.h"
#include "store/Catalogue.h"
#include "store/CatalogueChannels.h"
#include "store/CatalogueGroups.h"
#include "store/CatalogueOrder.h"
#include "store/CatalogueStorage.h"
#include "ui/common/FitTextWithEllipsis.h"
#include "ui/common/SharedFont.h"
#include "ui/common/TapAndHold.h"

#include <QAbstractItemDelegate>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <unordered_map>

namespace fv::ui {
namespace {

constexpr int kGroupRole = Qt::UserRole;
constexpr int kFullNameRole = Qt::UserRole + 1;

constexpr int kFocusItemList = 108;
constexpr int kUpdateMoveButtons = 109;
constexpr int kReloadCurrentChannel = 111;
constexpr int kPreviousChannel = 102;
constexpr int kNextChannel = 103;
constexpr int kOpenReader = 106;
constexpr int kRefreshChannel = 1006;
constexpr int kRefreshGroup = 1007;
constexpr int kSortCustom = 40070;
constexpr int kSubscribe = 40056;

const QString kCaption = QStringLiteral("feedVolta");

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
    mutable QString label_;
    mutable bool labelFitted_ = false;
};

bool AskWithMessageBox(QWidget* owner, const QString& text, const QString& caption, bool yesNo) {
    const auto buttons = yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok | QMessageBox::Cancel;
    ScreenMessageBox box(yesNo ? QMessageBox::Warning : QMessageBox::Question, caption, text, buttons, owner);
    const int answer = box.exec();
    return answer == QMessageBox::Yes || answer == QMessageBox::Ok;
}

} // namespace

ChannelTree::ChannelTree(ChannelCatalogue& catalogue, AppSettings& settings, const DisplayMetrics& metrics,
                         QWidget* parent)
    : QTreeWidget(parent), catalogue_(catalogue), settings_(settings), metrics_(metrics), icons_(metrics),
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
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setAutoExpandDelay(2000);
    verticalScrollBar()->setAccessibleName(QStringLiteral("Channels scroll bar"));
    ask = [this](const QString& text, const QString& caption, bool yesNo) {
        return AskWithMessageBox(this, text, caption, yesNo);
    };
    refreshing = [] { return false; };
    closeTimer_.setSingleShot(true);
    closeTimer_.setInterval(200);
    connect(&closeTimer_, &QTimer::timeout, this, [this] {
        emit closeDropDown();
        emit request(kFocusItemList, 0);
    });
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { currentChanged(current); });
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

int ChannelTree::groupPositionOf(const QTreeWidgetItem* node) const {
    return isGroupNode(node) ? indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(node)) : -1;
}

std::int32_t ChannelTree::groupIdOf(const QTreeWidgetItem* node) const {
    if (node != nullptr && !isGroupNode(node))
        node = node->parent();
    if (node == nullptr)
        return 0;
    CatalogueLock lock(catalogue_.structureLock);
    return GroupIdAt(catalogue_, groupPositionOf(node));
}

int ChannelTree::channelOf(const QTreeWidgetItem* node) const {
    if (node == nullptr || isGroupNode(node))
        return -1;
    CatalogueLock lock(catalogue_.structureLock);
    if (QTreeWidgetItem* parent = node->parent())
        return ChannelIndexAt(catalogue_, indexOfTopLevelItem(parent),
                              parent->indexOfChild(const_cast<QTreeWidgetItem*>(node)));
    return ChannelIndexAt(catalogue_, -1,
                          indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(node)) - GroupCount(catalogue_));
}

QTreeWidgetItem* ChannelTree::nodeOfChannel(int index) const {
    CatalogueLock lock(catalogue_.structureLock);
    const TreePosition position = TreePositionOf(catalogue_, index);
    if (position.child < 0)
        return nullptr;
    if (position.group >= 0) {
        QTreeWidgetItem* group = topLevelItem(position.group);
        return group != nullptr ? group->child(position.child) : nullptr;
    }
    return topLevelItem(GroupCount(catalogue_) + position.child);
}

void ChannelTree::rebuild() {
    quiet_ = true;
    editing_ = nullptr;
    clear();
    lastSelected_ = nullptr;
    icons_.rebuild(catalogue_);
    {
        // Nodes are labelled before they join the tree: a change to a node in the tree is announced to
        // the view, one by one.
        CatalogueLock lock(catalogue_.structureLock);
        const auto channelNode = [this](const ChannelRecord& channel) {
            auto* node = new TreeNode;
            node->setData(0, kFullNameRole, ToQString(channel.title));
            node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
            labelNode(node, false, !channel.allRead);
            return node;
        };
        QList<QTreeWidgetItem*> roots;
        for (const GroupRecord& group : catalogue_.groups) {
            auto* node = new TreeNode;
            node->setData(0, kGroupRole, true);
            node->setData(0, kFullNameRole, ToQString(group.name));
            node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
                           Qt::ItemIsDropEnabled);
            labelNode(node, true, false);
            for (const ChannelRecord& channel : catalogue_.channels)
                if (channel.groupId == group.id)
                    node->addChild(channelNode(channel));
            roots.append(node);
        }
        for (const ChannelRecord& channel : catalogue_.channels)
            if (channel.groupId == 0)
                roots.append(channelNode(channel));
        addTopLevelItems(roots);
    }
    expandAll();
    selectChannel(settings_.selectedChannel, true);
    quiet_ = false;
}

void ChannelTree::rebuildIcons() {
    icons_.rebuild(catalogue_);
    viewport()->update();
}

const QIcon& ChannelTree::iconOf(const QTreeWidgetItem* node) const {
    return isGroupNode(node) ? icons_.group() : icons_.channel(channelOf(node));
}

void ChannelTree::refreshLabels(bool deselect) {
    const QSignalBlocker blocker(this);
    {
        // One walk in step with the tree's order: asking each node for its channel costs a search of the
        // list per node, which a catalogue of thousands of channels feels.
        CatalogueLock lock(catalogue_.structureLock);
        const std::vector<int> channels = channelsInTreeOrder();
        std::size_t next = 0;
        for (QTreeWidgetItemIterator it(this); *it; ++it) {
            QTreeWidgetItem* node = *it;
            if (isGroupNode(node)) {
                const int position = indexOfTopLevelItem(node);
                if (position >= 0 && position < GroupCount(catalogue_))
                    node->setData(0, kFullNameRole, ToQString(catalogue_.groups[position].name));
                if (node != editing_)
                    labelNode(node, true, false);
                continue;
            }
            if (next >= channels.size())
                break;
            const ChannelRecord& channel = catalogue_.channels[channels[next++]];
            node->setData(0, kFullNameRole, ToQString(channel.title));
            if (node != editing_)
                labelNode(node, false, !channel.allRead);
        }
    }
    if (deselect)
        clearSelection();
}

std::vector<int> ChannelTree::channelsInTreeOrder() const {
    // The tree shows each group's channels in list order, then the channels of no group; channels of a
    // group that does not exist have no node.
    std::unordered_map<std::int32_t, std::size_t> groupPositions;
    for (std::size_t position = 0; position < catalogue_.groups.size(); ++position)
        groupPositions.emplace(catalogue_.groups[position].id, position);
    std::vector<std::vector<int>> byGroup(catalogue_.groups.size() + 1);
    for (std::size_t index = 0; index < catalogue_.channels.size(); ++index) {
        const std::int32_t groupId = catalogue_.channels[index].groupId;
        const auto found = groupPositions.find(groupId);
        if (groupId == 0)
            byGroup.back().push_back(static_cast<int>(index));
        else if (found != groupPositions.end())
            byGroup[found->second].push_back(static_cast<int>(index));
    }
    std::vector<int> order;
    order.reserve(catalogue_.channels.size());
    for (const std::vector<int>& group : byGroup)
        order.insert(order.end(), group.begin(), group.end());
    return order;
}

int ChannelTree::labelWidth(bool inGroup) const {
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return width() - Scale(metrics_, 43) - bar - (inGroup ? Scale(metrics_, 19) : 0);
}

void ChannelTree::fitNode(QTreeWidgetItem* node) {
    const bool group = isGroupNode(node);
    bool unread = false;
    if (!group) {
        const int index = channelOf(node);
        CatalogueLock lock(catalogue_.structureLock);
        unread = index >= 0 && !catalogue_.channels[index].allRead;
    }
    labelNode(node, group, unread);
}

QString ChannelTree::fittedLabel(const QTreeWidgetItem* node) const {
    const QFontMetrics& metrics = node->font(0).bold() ? boldMetrics_ : normalMetrics_;
    return FitTextWithEllipsis(metrics, fullName(node), labelWidth(node->parent() != nullptr));
}

void ChannelTree::labelNode(QTreeWidgetItem* node, bool group, bool unread) {
    const bool bold = unread && !manage_;
    node->setFont(0, bold ? boldFont_ : normalFont_);
    static_cast<TreeNode*>(node)->forgetLabel();
    if (node->treeWidget() != nullptr)
        viewport()->update();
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

void ChannelTree::updateChannelNode(int index, bool afterRefresh) {
    QTreeWidgetItem* node = nodeOfChannel(index);
    if (node == nullptr)
        return;
    {
        const QSignalBlocker blocker(this);
        CatalogueLock lock(catalogue_.structureLock);
        node->setData(0, kFullNameRole, ToQString(catalogue_.channels[index].title));
        fitNode(node);
    }
    if (afterRefresh && index == selectedChannel())
        emit request(kReloadCurrentChannel, 0);
}

void ChannelTree::setDropDown(bool on) {
    dropDown_ = on;
    setFrameShape(on ? QFrame::Box : QFrame::NoFrame);
}

void ChannelTree::setManagePresentation(bool on) {
    manage_ = on;
    if (on)
        setDropDown(false);
    refreshLabels();
}

int ChannelTree::selectedChannel() const {
    return channelOf(currentItem());
}

void ChannelTree::selectNode(QTreeWidgetItem* node, bool quiet) {
    const bool wasQuiet = quiet_;
    quiet_ = quiet;
    setCurrentItem(node);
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
    if (node != nullptr && quiet)
        settings_.selectedChannel = channelOf(node);
    selectNode(node, quiet);
}

void ChannelTree::selectGroup(int position) {
    selectNode(topLevelItem(position), true);
}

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
    int position = at == all.end() ? (step > 0 ? -1 : count) : static_cast<int>(at - all.begin());
    for (int k = 0; k < count; ++k) {
        position = ((position + step) % count + count) % count;
        if (!isGroupNode(all[position])) {
            from = position;
            break;
        }
    }
    if (from < 0)
        return false;
    if (QTreeWidgetItem* parent = all[from]->parent())
        parent->setExpanded(true);
    keyboardChange_ = true;
    selectNode(all[from], false);
    keyboardChange_ = false;
    return true;
}

void ChannelTree::saveSelection() {
    const int index = selectedChannel();
    if (index >= 0)
        settings_.selectedChannel = index;
}

void ChannelTree::currentChanged(QTreeWidgetItem* current) {
    if (quiet_ || current == lastSelected_)
        return;
    emit request(kUpdateMoveButtons, 0);
    lastSelected_ = current;
    const int index = channelOf(current);
    if (dropDown_ && !keyboardChange_ && index >= 0) {
        emit closeDropDown();
        emit request(kFocusItemList, 0);
    }
    if (index >= 0) {
        settings_.selectedChannel = index;
        if (!manage_)
            emit channelChosen(index);
    }
    keyboardChange_ = false;
}

void ChannelTree::mousePressEvent(QMouseEvent* event) {
    closeTimer_.stop();
    QTreeWidgetItem* node = itemAt(event->position().toPoint());
    tappedSelected_ = dropDown_ && node != nullptr && node == currentItem() && !isGroupNode(node) &&
                      visualItemRect(node).contains(event->position().toPoint());
    QTreeWidget::mousePressEvent(event);
}

void ChannelTree::mouseReleaseEvent(QMouseEvent* event) {
    QTreeWidget::mouseReleaseEvent(event);
    if (tappedSelected_ && !tapAndHold_->held())
        closeTimer_.start();
    tappedSelected_ = false;
}

void ChannelTree::keyPressEvent(QKeyEvent* event) {
    QTreeWidgetItem* node = currentItem();
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (node != nullptr && !isGroupNode(node) && !dropDown_ && !manage_) {
            emit request(event->key() == Qt::Key_Left ? kPreviousChannel : kNextChannel, 0);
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
        if (state() != QAbstractItemView::EditingState)
            return; // acts when released
        break;
    default:
        break;
    }
    QTreeWidget::keyPressEvent(event);
}

void ChannelTree::keyReleaseEvent(QKeyEvent* event) {
    QTreeWidgetItem* node = currentItem();
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat() &&
        node != nullptr && state() != QAbstractItemView::EditingState) {
        if (isGroupNode(node)) {
            node->setExpanded(!node->isExpanded());
        } else if (dropDown_) {
            emit closeDropDown();
            emit request(kFocusItemList, 0);
        } else if (!manage_) {
            emit request(kOpenReader, 0);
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
    add(QStringLiteral("Add Group"), kAddGroup, !busy);
    add(QStringLiteral("Add Channel"), kAddChannel, !busy);
    add(QStringLiteral("Delete"), kDelete, node != nullptr && !busy);
    add(QStringLiteral("Edit"), kEdit, node != nullptr);
    menu.addSeparator();
    if (!manage_) {
        add(QStringLiteral("Mark as Read/Unread"), kMarkReadUnread, true);
        menu.addSeparator();
    }
    add(QStringLiteral("Properties"), kProperties, node != nullptr && !isGroupNode(node) && !busy);
    if (!manage_)
        add(QStringLiteral("Refresh"), kRefresh, node != nullptr);
    if (QAction* chosen = menu.exec(viewport()->mapToGlobal(point)))
        runCommand(chosen->data().toInt());
}

void ChannelTree::runCommand(int command) {
    QTreeWidgetItem* node = currentItem();
    switch (command) {
    case kAddChannel:
        if (!refreshing())
            emit request(kSubscribe, groupIdOf(node));
        break;
    case kAddGroup:
        if (!refreshing())
            addGroup();
        break;
    case kDelete:
        deleteSelected();
        break;
    case kEdit:
        editLabel();
        break;
    case kMarkReadUnread:
        markReadUnread();
        break;
    case kProperties:
        if (dropDown_)
            emit closeDropDown();
        if (channelOf(node) >= 0 && !refreshing())
            emit request(kProperties, channelOf(node));
        break;
    case kRefresh:
        if (isGroupNode(node))
            emit request(kRefreshGroup, groupPositionOf(node));
        else if (channelOf(node) >= 0)
            emit request(kRefreshChannel, channelOf(node));
        break;
    default:
        break;
    }
}

void ChannelTree::addGroup() {
    int position = 0;
    {
        CatalogueLock lock(catalogue_.structureLock);
        position = GroupCount(catalogue_);
        QTreeWidgetItem* node = currentItem();
        if (settings_.customSort != 0 && node != nullptr) {
            // After the nearest group node at or above the selection.
            if (isGroupNode(node))
                position = indexOfTopLevelItem(node) + 1;
            else if (node->parent() != nullptr)
                position = indexOfTopLevelItem(node->parent()) + 1;
        }
        AddGroup(catalogue_, position, u"New Group");
    }
    SaveGroups(catalogue_);
    const int selected = settings_.selectedChannel;
    rebuild();
    settings_.selectedChannel = selected;
    int newPosition = position;
    {
        CatalogueLock lock(catalogue_.structureLock);
        // In the name order the new group stands where its name sorts.
        if (catalogue_.groupPermutation) {
            const auto& permutation = *catalogue_.groupPermutation;
            const auto at = std::find(permutation.begin(), permutation.end(), position);
            if (at != permutation.end())
                newPosition = static_cast<int>(at - permutation.begin());
        }
    }
    selectGroup(newPosition);
    editLabel();
}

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
    editing_ = nullptr;
    const bool group = isGroupNode(node);
    const int position = group ? indexOfTopLevelItem(node) : -1;
    const int index = group ? -1 : channelOf(node);
    {
        const QSignalBlocker blocker(this);
        node->setFlags(node->flags() & ~Qt::ItemIsEditable);
    }
    if (text.isEmpty()) {
        fitNode(node);
        return;
    }
    const std::u16string name = text.toStdU16String();
    if (group) {
        std::int32_t id = 0;
        {
            CatalogueLock lock(catalogue_.structureLock);
            id = GroupIdAt(catalogue_, position);
            RenameGroup(catalogue_, position, name);
            if (IsNameOrderApplied(catalogue_)) {
                const int custom = CustomIndexOfCurrent(catalogue_, settings_.selectedChannel);
                RestoreCustomOrder(catalogue_);
                ApplyNameOrder(catalogue_);
                settings_.selectedChannel = CurrentIndexOfCustom(catalogue_, custom);
            }
        }
        SaveGroups(catalogue_);
        rebuild();
        CatalogueLock lock(catalogue_.structureLock);
        selectGroup(GroupIndexOfId(catalogue_, id));
        return;
    }
    if (index < 0)
        return;
    std::int32_t newIndex = index;
    {
        CatalogueLock lock(catalogue_.structureLock);
        const TreePosition place = TreePositionOf(catalogue_, index);
        RenameChannel(catalogue_, place.group, place.child, name);
        if (IsNameOrderApplied(catalogue_))
            PlaceChannelByName(catalogue_, index, newIndex);
    }
    SaveChannels(catalogue_);
    settings_.selectedChannel = newIndex;
    rebuild();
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
    if (!ask(question, QStringLiteral("Confirm Delete"), false))
        return;

    // The place of the node, to select what stands there afterwards.
    const int top = indexOfTopLevelItem(node->parent() != nullptr ? node->parent() : node);
    const int child = node->parent() != nullptr ? node->parent()->indexOfChild(node) : -1;
    if (group) {
        DeleteGroup(catalogue_, top);
        SaveGroups(catalogue_);
        SaveChannels(catalogue_);
    } else {
        const int index = channelOf(node);
        DeleteChannel(catalogue_, kChannelIndexGiven, index);
        SaveChannels(catalogue_);
    }
    settings_.selectedChannel = -1;
    rebuild();

    QTreeWidgetItem* next = nullptr;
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
    if (next == nullptr) {
        setCurrentItem(nullptr);
        emit channelChosen(-1);
        return;
    }
    selectNode(next, false);
}

void ChannelTree::markReadUnread() {
    bool allRead = false;
    {
        CatalogueLock lock(catalogue_.structureLock);
        const int current = catalogue_.currentChannel;
        if (current < 0 || current >= ChannelCount(catalogue_))
            return;
        allRead = catalogue_.channels[current].allRead;
    }
    // A channel all read becomes unread; any other becomes read.
    emit request(allRead ? 40095 : 40094, 0);
}

bool ChannelTree::adoptCustomOrder() {
    {
        CatalogueLock lock(catalogue_.structureLock);
        if (!IsNameOrderApplied(catalogue_))
            return true;
    }
    if (!ask(QStringLiteral("A new custom sorting will be created. Continue anyway?"), kCaption, true))
        return false;
    {
        CatalogueLock lock(catalogue_.structureLock);
        AdoptNameOrder(catalogue_);
    }
    emit request(kSortCustom, 0);
    return true;
}

bool ChannelTree::canMove(int direction) const {
    const QTreeWidgetItem* node = currentItem();
    if (node == nullptr)
        return false;
    const int groups = [this] {
        CatalogueLock lock(catalogue_.structureLock);
        return GroupCount(catalogue_);
    }();
    if (isGroupNode(node)) {
        const int position = indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(node));
        return direction < 0 ? position > 0 : position + 1 < groups;
    }
    const QTreeWidgetItem* parent = node->parent();
    if (direction < 0) {
        if (parent != nullptr)
            return parent->indexOfChild(const_cast<QTreeWidgetItem*>(node)) > 0 ||
                   indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(parent)) > 0;
        const int top = indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(node));
        return top > groups || groups > 0;
    }
    if (parent != nullptr)
        return true;
    return indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(node)) + 1 < topLevelItemCount();
}

void ChannelTree::moveChannelTo(int index, int beforeIndex, int groupPosition) {
    std::int32_t moved = -1;
    {
        CatalogueLock lock(catalogue_.structureLock);
        moved = MoveChannel(catalogue_, index, beforeIndex, groupPosition);
    }
    if (moved < 0)
        moved = index;
    settings_.selectedChannel = moved;
    keyboardChange_ = true;
    rebuild();
    keyboardChange_ = false;
}

void ChannelTree::move(int direction) {
    if (!canMove(direction) || !adoptCustomOrder())
        return;
    QTreeWidgetItem* node = currentItem();
    if (isGroupNode(node)) {
        const int position = indexOfTopLevelItem(node);
        std::int32_t moved = 0;
        {
            CatalogueLock lock(catalogue_.structureLock);
            moved = MoveGroup(catalogue_, position, direction < 0 ? position - 1 : position + 2);
        }
        const int selected = settings_.selectedChannel;
        rebuild();
        settings_.selectedChannel = selected;
        selectGroup(moved);
        return;
    }
    const int index = channelOf(node);
    QTreeWidgetItem* parent = node->parent();
    const int groups = [this] {
        CatalogueLock lock(catalogue_.structureLock);
        return GroupCount(catalogue_);
    }();
    const int channels = [this] {
        CatalogueLock lock(catalogue_.structureLock);
        return ChannelCount(catalogue_);
    }();
    // The index just after the last channel of a group, or the channel count when it has none.
    const auto afterLastOf = [this, channels](int groupPosition) {
        QTreeWidgetItem* group = topLevelItem(groupPosition);
        if (group == nullptr || group->childCount() == 0)
            return channels;
        return channelOf(group->child(group->childCount() - 1)) + 1;
    };
    const auto firstOf = [this, channels](QTreeWidgetItem* group) {
        return group != nullptr && group->childCount() > 0 ? channelOf(group->child(0)) : channels;
    };
    const int groupPosition = parent != nullptr ? indexOfTopLevelItem(parent) : -1;
    if (direction < 0) {
        QTreeWidgetItem* above = parent != nullptr ? parent->child(parent->indexOfChild(node) - 1)
                                                   : (indexOfTopLevelItem(node) > groups
                                                          ? topLevelItem(indexOfTopLevelItem(node) - 1)
                                                          : nullptr);
        if (above != nullptr) {
            moveChannelTo(index, channelOf(above), groupPosition);
            return;
        }
        // The top of its level: to the end of the group above.
        const int target = parent != nullptr ? groupPosition - 1 : groups - 1;
        moveChannelTo(index, afterLastOf(target), target);
        return;
    }
    QTreeWidgetItem* below = parent != nullptr ? parent->child(parent->indexOfChild(node) + 1)
                                               : topLevelItem(indexOfTopLevelItem(node) + 1);
    if (below != nullptr) {
        moveChannelTo(index, channelOf(below) + 1, groupPosition);
        return;
    }
    // The bottom of a group: to the top of what follows it.
    if (groupPosition + 1 < groups) {
        moveChannelTo(index, firstOf(topLevelItem(groupPosition + 1)), groupPosition + 1);
        return;
    }
    QTreeWidgetItem* firstRoot = topLevelItem(groups);
    moveChannelTo(index, firstRoot != nullptr ? channelOf(firstRoot) : channels, -1);
}

void ChannelTree::dropEvent(QDropEvent* event) {
    const QPoint point = event->position().toPoint();
    QTreeWidgetItem* dragged = currentItem();
    QTreeWidgetItem* target = itemAt(point);
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (dragged == nullptr || target == nullptr || target == dragged || refreshing() || !adoptCustomOrder()) {
        selectNode(dragged, true);
        return;
    }
    const bool nearBottom = point.y() >= visualItemRect(target).bottom() - Scale(metrics_, 5);
    if (isGroupNode(dragged)) {
        QTreeWidgetItem* targetGroup = isGroupNode(target) ? target : target->parent();
        if (targetGroup == nullptr || targetGroup == dragged)
            return;
        const int from = indexOfTopLevelItem(dragged);
        int to = indexOfTopLevelItem(targetGroup);
        const int groups = [this] {
            CatalogueLock lock(catalogue_.structureLock);
            return GroupCount(catalogue_);
        }();
        if (to == groups - 1 && nearBottom && isGroupNode(target))
            to = groups;
        std::int32_t moved = 0;
        {
            CatalogueLock lock(catalogue_.structureLock);
            moved = MoveGroup(catalogue_, from, to);
        }
        const int selected = settings_.selectedChannel;
        rebuild();
        settings_.selectedChannel = selected;
        selectGroup(moved);
        return;
    }
    const int index = channelOf(dragged);
    if (isGroupNode(target)) {
        const int position = indexOfTopLevelItem(target);
        QTreeWidgetItem* last = target->childCount() > 0 ? target->child(target->childCount() - 1) : nullptr;
        const int channels = [this] {
            CatalogueLock lock(catalogue_.structureLock);
            return ChannelCount(catalogue_);
        }();
        moveChannelTo(index, last != nullptr ? channelOf(last) + 1 : channels, position);
        return;
    }
    const int targetGroup = target->parent() != nullptr ? indexOfTopLevelItem(target->parent()) : -1;
    const bool lastInLevel =
        target->parent() != nullptr
            ? target->parent()->indexOfChild(target) == target->parent()->childCount() - 1
            : indexOfTopLevelItem(target) == topLevelItemCount() - 1;
    const int before = channelOf(target) + (lastInLevel && nearBottom ? 1 : 0);
    moveChannelTo(index, before, targetGroup);
}

} // namespace fv::ui
