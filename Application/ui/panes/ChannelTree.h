#pragma once

#include "ChannelIcons.h"
#include "store/DisplayMetrics.h"

#include <QFont>
#include <QFontMetrics>
#include <QTimer>
#include <QTreeWidget>
#include <cstdint>
#include <functional>
#include <vector>

namespace fv {
struct AppSettings;
struct ChannelCatalogue;
} // namespace fv

namespace fv::ui {

class TapAndHold;

// The catalogue as a tree: a root node per group holding its channels, then the channels of no group.
// Nodes carry nothing of their own; a node is its place: the position of a group node among the root
// nodes is the group's position, a channel node's place among its parent's children is its place among
// the channels of that group. Labels are cut with "..." to the tree's width; channels with unread items
// are bold, except in Manage Channels.
//
// It runs the commands of its tap-and-hold menu, renames in place, deletes after asking, and moves nodes by
// dragging and by up and down; the main window hears of what it must do through request.
class ChannelTree : public QTreeWidget {
    Q_OBJECT
  public:
    // Menu and main-window commands the tree runs or sends.
    enum Command : std::uint16_t {
        kAddChannel = 40010,
        kAddGroup = 40011,
        kDelete = 40012,
        kEdit = 40014,
        kMarkReadUnread = 40092,
        kProperties = 40016,
        kRefresh = 40018,
    };

    ChannelTree(ChannelCatalogue& catalogue, AppSettings& settings, const DisplayMetrics& metrics,
                QWidget* parent = nullptr);
    ~ChannelTree() override;

    // Asks a question of the user (OK/Cancel or Yes/No); true for OK or Yes. A message box unless replaced.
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
    // The previous (step -1) or next channel node, entering groups and wrapping; false with no channel.
    bool selectAdjacentChannel(int step);

    bool canMove(int direction) const;
    void move(int direction);
    void runCommand(int command);
    // The node of channel index gets its label and bold state from the catalogue; after a refresh of the
    // channel selected, the main window is asked to reload it (111).
    void updateChannelNode(int index, bool afterRefresh);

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
    // A command for the main window: 108 focus the item list, 109 the move buttons, 102/103 other channel,
    // 106 the reader, 1006/1007 refresh a channel or a group, 40070 custom order, 40056 the wizard,
    // 40094/40095 mark all (layout mode 2), 40016 properties.
    void request(int command, int parameter);
    // The read marks of the current channel were changed by the tree (layout mode 1).
    void channelMarked();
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
    void moveChannelTo(int index, int beforeIndex, int groupPosition);
    int groupPositionOf(const QTreeWidgetItem* node) const;
    // The group a node is or belongs to; 0 for channels of no group and for no node.
    std::int32_t groupIdOf(const QTreeWidgetItem* node) const;
    int labelWidth(bool inGroup) const;
    void fitNode(QTreeWidgetItem* node);
    // The catalogue index of each channel node, in the order the tree's walk meets them.
    std::vector<int> channelsInTreeOrder() const;
    void labelNode(QTreeWidgetItem* node, bool group, bool unread);
    void selectNode(QTreeWidgetItem* node, bool quiet);
    void selectGroup(int position);
    void saveSelection();

    ChannelCatalogue& catalogue_;
    AppSettings& settings_;
    DisplayMetrics metrics_;
    ChannelIcons icons_;
    QFont normalFont_;
    QFont boldFont_;
    QFontMetrics normalMetrics_;
    QFontMetrics boldMetrics_;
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
