#pragma once

#include "ChannelIcons.h"
#include "store/DisplayMetrics.h"

#include <QFont>
#include <QFontMetrics>
#include <QTimer>
#include <QTreeWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace fv::ui {

class CatalogueModel;
class TapAndHold;

// The catalogue as a tree, a view of the window's catalogue model: a root node per group holding its
// channels, then the channels of no group. A group node is its place among the root nodes; a channel node
// knows its channel's index until the structure changes, when the tree is built again. Labels are cut with
// "..." to the tree's width; channels with unread items are bold, except in Manage Channels.
//
// It follows the model's signals: a changed channel or group updates its node alone. Its tap-and-hold menu,
// editing in place, deleting after asking and moving by dragging and by up and down are edits of the model;
// the main window hears of what it must do through request.
class ChannelTree : public QTreeWidget {
    Q_OBJECT
  public:
    ChannelTree(CatalogueModel& model, const DisplayMetrics& metrics, QWidget* parent = nullptr);
    ~ChannelTree() override;

    // Asks a question of the user (OK/Cancel or Yes/No); true for OK or Yes. Without an answerer, nothing
    // that needs one is done.
    std::function<bool(const QString& text, const QString& caption, bool yesNo)> ask;
    // Whether a refresh runs: deleting, adding and moving wait for its end.
    std::function<bool()> refreshing;

    ChannelIcons& icons() { return icons_; }

    void rebuild();
    void rebuildIcons();
    // Labels and bold state from the catalogue again; with deselect, no node stays selected.
    void refreshLabels(bool deselect = false);
    // The tree's width changed: every label is cut again when next shown.
    void forgetLabels();

    void setDropDown(bool on);
    bool dropDown() const { return dropDown_; }
    void setManagePresentation(bool on);
    bool managePresentation() const { return manage_; }

    int selectedChannel() const;
    // Selects the channel's node (the first channel when it has none); no notification when quiet.
    void selectChannel(int index, bool quiet = false);
    // No node selected, without a notification (search results show in place of a channel).
    void selectNone();
    // The previous (step -1) or next channel node, entering groups and wrapping; false with no channel.
    bool selectAdjacentChannel(int step);

    bool canMove(int direction) const;
    void move(int direction);
    // A command of the tree's menu (the Tree... and Properties numbers of the command table).
    void runCommand(int command);

    // The channel a node stands for; -1 for a group node or none.
    int channelOf(const QTreeWidgetItem* node) const;
    QTreeWidgetItem* nodeOfChannel(int index) const;
    // Whether the node is a group node.
    static bool isGroupNode(const QTreeWidgetItem* node);
    // The full name of a node (the label may be cut).
    QString fullName(const QTreeWidgetItem* node) const;
    // The picture shown beside a node: the group's, or the channel's site icon read when first shown.
    const QIcon& iconOf(const QTreeWidgetItem* node) const;
    // The node's label: its full name cut with "..." to the tree's width, made when first shown.
    QString fittedLabel(const QTreeWidgetItem* node) const;
    // Whether the node's label is being edited (it then shows its full name).
    bool isEditing(const QTreeWidgetItem* node) const { return node == editing_; }

  signals:
    // The selected channel changed (not in Manage Channels): show it; -1 shows nothing.
    void channelChosen(int index);
    // A command of the command table for the main window, with its parameter.
    void request(int command, int parameter);
    // The drop-down asks to be closed.
    void closeDropDown();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void currentChanged(QTreeWidgetItem* current);
    void openMenu(QPoint point);
    void addGroup();
    void editLabel();
    void labelEdited(QTreeWidgetItem* node);
    void deleteSelected();
    void markReadUnread();
    bool adoptCustomOrder();
    // The node of the channel gets its name and bold state from the catalogue again.
    void updateChannelNode(int index);
    void updateGroupNode(int position);
    int groupPositionOf(const QTreeWidgetItem* node) const;
    // The group a node is or belongs to; 0 for channels of no group and for no node.
    std::int32_t groupIdOf(const QTreeWidgetItem* node) const;
    int labelWidth(bool inGroup) const;
    void fitNode(QTreeWidgetItem* node);
    void labelNode(QTreeWidgetItem* node, bool group, bool unread);
    void selectNode(QTreeWidgetItem* node, bool quiet);
    void selectGroup(int position);
    // Runs a move of the selected group, keeping the selected channel.
    void moveGroup(const std::function<std::optional<int>()>& move);

    CatalogueModel& model_;
    DisplayMetrics metrics_;
    ChannelIcons icons_;
    QFont normalFont_;
    QFont boldFont_;
    QFontMetrics normalMetrics_;
    QFontMetrics boldMetrics_;
    // The node of each channel index, null for a channel whose group does not exist; built with the tree.
    std::vector<QTreeWidgetItem*> channelNodes_;
    bool dropDown_ = false;
    bool manage_ = false;
    bool keyboardChange_ = false;
    bool quiet_ = false;
    QTreeWidgetItem* lastSelected_ = nullptr;
    QTreeWidgetItem* editing_ = nullptr;
    bool tappedSelected_ = false;
    QTimer closeTimer_; // closes the drop-down after a tap on the selected channel
    TapAndHold* tapAndHold_;
};

} // namespace fv::ui
