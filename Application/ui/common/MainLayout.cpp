/*
 * Turns the pane geometry stored in the settings into widget positions, and writes splitter drags
 * back into it. Each layout mode has its own block, indexed by orientation, with a first rectangle
 * (tree or list) and a secondPane. The rectangles belong to positions, not widgets: previewFirst
 * decides which widget fills which. normalise comes first, as it makes the stored rectangles agree
 * with the screen; layOut then applies them, and moveSplitter changes the current pair.
 */
#include "MainLayout.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWidget>
#include <algorithm>

namespace fv::ui {

MainLayout::MainLayout(AppSettings& settings, const DisplayMetrics& metrics, QWidget& window, LayoutPanes panes)
    : settings_(settings), metrics_(metrics), window_(window), panes_(panes) {}

int MainLayout::orientation() const {
    return window_.width() > window_.height() ? kLandscape : kPortrait;
}

int MainLayout::paneAreaHeight() const {
    return std::max(0, window_.height() - scale(26));
}

// Compares stored widths with the screen and replaces a mismatching orientation with its defaults.
// On a 480 by 640 window the portrait span is 480 and the landscape span 640, so a portrait tree
// stored 240 wide is replaced. Both rectangles of an orientation are replaced together, since one
// is placed relative to the other.
void MainLayout::fitToScreen() {
    // The width the panes of each orientation span on this screen.
    const int spans[2] = {std::min(window_.width(), window_.height()), std::max(window_.width(), window_.height())};
    const PaneLayout treeDefaults = DefaultTreeLayout(metrics_);
    const PaneLayout listDefaults = DefaultListLayout(metrics_);
    PaneLayout& tree = settings_.treeLayout;
    PaneLayout& list = settings_.listLayout;
    const PaneRect& right = tree.secondPane[kLandscape];
    // In landscape the tree and second pane stand side by side, so the right edge of the pair is
    // compared, not a single width.
    const bool treeFits[2] = {tree.tree[kPortrait].width == spans[kPortrait],
                              right.x + right.width == spans[kLandscape]};
    for (int o : {kPortrait, kLandscape}) {
        if (!treeFits[o]) {
            tree.tree[o] = treeDefaults.tree[o];
            tree.secondPane[o] = treeDefaults.secondPane[o];
        }
        if (list.list[o].width != spans[o]) {
            list.list[o] = listDefaults.list[o];
            list.secondPane[o] = listDefaults.secondPane[o];
        }
    }
}

// The first pane's end decides where the second starts. With a scale factor of 1, a list at y 22
// and 100 high puts the second pane at 132. The second pane's height is not adjusted here; place
// extends it to the bottom.
void MainLayout::normalise() {
    fitToScreen();
    PaneLayout& tree = settings_.treeLayout;
    tree.secondPane[kPortrait].y = tree.tree[kPortrait].y + tree.tree[kPortrait].height + scale(10);
    tree.secondPane[kLandscape].x = tree.tree[kLandscape].x + tree.tree[kLandscape].width + scale(10);
    PaneLayout& list = settings_.listLayout;
    for (int o : {kPortrait, kLandscape}) {
        list.list[o].y = scale(22);
        list.secondPane[o].y = list.list[o].y + list.list[o].height + scale(10);
    }
}

// With extendToBottom the stored height is ignored. The inset moves only the top edge: an inset of
// 30 makes a pane at y 0 start at 30 and lose 30 of its height, while one at y 100 is unchanged.
// The rectangle is a copy, so the settings keep their values.
void MainLayout::place(QWidget* pane, PaneRect rect, bool extendToBottom) {
    if (pane == nullptr)
        return;
    const int height = extendToBottom ? paneAreaHeight() - rect.y : rect.height;
    const int below = mode() == 1 ? std::max(0, topInset_ - rect.y) : 0;
    pane->setGeometry(rect.x, rect.y + below, std::max(0, rect.width), std::max(0, height - below));
}

void MainLayout::spanWindowWidth(PaneLayout& layout, int o) const {
    // Stored widths of spanning panes are always the screen's; a setting.conf written for another screen
    // (the command line writes the small screen's) or a widened window must not leave a bare strip.
    if (mode() == 1 && o == kLandscape)
        return;
    PaneRect* spanning[] = {mode() == 1 ? &layout.tree[o] : &layout.list[o], &layout.secondPane[o]};
    for (PaneRect* rect : spanning) {
        rect->x = 0;
        rect->width = window_.width();
    }
}

// Pane rectangles are applied only when the orientation changed or force is set, so a resize
// within one orientation needs force. Manage Channels returns before lastOrientation_ is updated;
// leaving it in the same orientation needs force too, or the tree keeps its full-window geometry.
void MainLayout::layOut(bool force) {
    if (manageChannels_) {
        const int top = scale(21) + 1;
        panes_.tree->setGeometry(0, top, window_.width(), std::max(0, paneAreaHeight() - top));
        return;
    }
    const int o = orientation();
    if (o != lastOrientation_ || force) {
        lastOrientation_ = o;
        PaneLayout& layout = block();
        const bool landscape = o == kLandscape;
        spanWindowWidth(layout, o);
        if (mode() == 1) {
            if (landscape)
                layout.secondPane[kLandscape].width = window_.width() - layout.secondPane[kLandscape].x;
            if (layout.previewFirst[o]) {
                // A first pane in landscape runs the full height beside the other; in portrait it
                // keeps its stored height above the splitter.
                place(panes_.preview, layout.tree[o], landscape);
                place(panes_.tree, layout.secondPane[o], true);
            } else {
                place(panes_.preview, layout.secondPane[o], true);
                place(panes_.tree, layout.tree[o], landscape);
            }
        } else if (layout.previewShown[o]) {
            panes_.preview->show();
            if (layout.previewFirst[o]) {
                place(panes_.preview, layout.list[o], false);
                place(panes_.itemList, layout.secondPane[o], true);
            } else {
                place(panes_.preview, layout.secondPane[o], true);
                place(panes_.itemList, layout.list[o], false);
            }
        } else {
            panes_.preview->hide();
            // Works on a copy, so the stored split is still there when the preview is shown again.
            PaneRect whole = layout.list[o];
            whole.height = layout.list[o].height + layout.secondPane[o].height + scale(10);
            place(panes_.itemList, whole, true);
        }
    }
    // Done on every pass, even without force, because the drop-down depends on the window's size
    // and the number of nodes.
    if (mode() == 2 && panes_.tree->isVisible())
        placeDropDown();
    if (laidOut)
        laidOut();
}

// Only the flag changes; the split stays where it is and the two widgets trade rectangles. The
// orientation is the same, so the pass must be forced.
void MainLayout::setPreviewFirst(bool first) {
    block().previewFirst[orientation()] = first ? 1 : 0;
    layOut(true);
}

void MainLayout::togglePreviewShown() {
    if (mode() != 2)
        return;
    auto& shown = settings_.listLayout.previewShown[orientation()];
    shown = shown ? 0 : 1;
    layOut(true);
}

bool MainLayout::previewShown() const {
    return mode() == 1 || settings_.listLayout.previewShown[orientation()] != 0;
}

QWidget* MainLayout::firstPane() const {
    const bool previewFirst = block().previewFirst[orientation()] != 0;
    if (previewFirst)
        return panes_.preview;
    return mode() == 1 ? panes_.tree : panes_.itemList;
}

QWidget* MainLayout::secondPane() const {
    const bool previewFirst = block().previewFirst[orientation()] != 0;
    if (!previewFirst)
        return panes_.preview;
    return mode() == 1 ? panes_.tree : panes_.itemList;
}

// The rectangle that firstPane() occupies, which is the preview's when the preview comes first,
// despite the field's name.
PaneRect& MainLayout::firstRect() {
    return mode() == 1 ? block().tree[orientation()] : block().list[orientation()];
}

SplitterDirection MainLayout::splitterDirection() const {
    return mode() == 1 && landscape() ? SplitterDirection::Vertical : SplitterDirection::Horizontal;
}

// Both bounds are exclusive: a tree ending at x 100 and a second pane starting at 110 give hits
// from 101 to 109.
bool MainLayout::splitterHit(int x, int y) const {
    if (manageChannels_)
        return false;
    const PaneLayout& layout = block();
    if (mode() == 1 && landscape()) {
        const PaneRect& tree = layout.tree[kLandscape];
        return tree.x + tree.width < x && x < layout.secondPane[kLandscape].x;
    }
    const int o = mode() == 1 ? kPortrait : orientation();
    const PaneRect& first = mode() == 1 ? layout.tree[o] : layout.list[o];
    return first.y + first.height < y && y < layout.secondPane[o].y;
}

void MainLayout::moveSplitter(int dy, int dx) {
    if (manageChannels_)
        return;
    const int o = orientation();
    PaneRect& first = firstRect();
    PaneRect& second = block().secondPane[o];
    const int gap = scale(10);
    if (splitterDirection() == SplitterDirection::Horizontal) {
        const int maxY = paneAreaHeight();
        const int minY = mode() == 1 ? 0 : scale(22);
        const int height = first.height + dy;
        // Leaves the second pane at least one pixel. With an area 294 high, a gap of 10 and a list
        // at y 22, the height may reach 261; the second pane then starts at 293.
        if (height >= 0 && height + gap < maxY - minY)
            first.height = height;
        else if (height < 0 && firstPane() == panes_.tree)
            first.height = 0;
        place(firstPane(), first, false);
        second.y = first.y + first.height + gap;
        second.height = std::max(0, maxY - second.y);
        place(secondPane(), second, true);
    } else {
        // The two panes move together: a step that one of them cannot take is not taken by the other.
        const int width = window_.width();
        const int leftWidth = first.width + dx;
        const bool leftFits = leftWidth > 0 && leftWidth + gap < width;
        const bool rightFits = second.width - dx > 0 && second.width + gap - dx < width;
        // The sum of both widths stays constant: 100 and 130 with dx 20 become 120 and 110, and
        // the second pane's x moves by 20.
        if (leftFits && rightFits) {
            first.width = leftWidth;
            second.x += dx;
            second.width -= dx;
        }
        place(firstPane(), first, true);
        place(secondPane(), second, true);
    }
    window_.update(splitterRect());
}

QRect MainLayout::splitterRect() const {
    const PaneLayout& layout = block();
    const int o = orientation();
    const PaneRect& first = mode() == 1 ? layout.tree[o] : layout.list[o];
    if (splitterDirection() == SplitterDirection::Vertical)
        return QRect(first.x + first.width, 0, scale(10), paneAreaHeight());
    return QRect(0, first.y + first.height, window_.width(), scale(10));
}

QRect MainLayout::headerRect() const {
    return QRect(0, 0, window_.width(), scale(22));
}

QRect MainLayout::dropDownRect() const {
    // A row for every node, collapsed ones included, as tall as the tree draws them; whole rows only, down
    // to the soft-key bar's share, and never less than a few rows.
    int nodes = 0;
    int treeRow = 0;
    int frame = 0;
    if (auto* tree = qobject_cast<QTreeWidget*>(panes_.tree)) {
        for (QTreeWidgetItemIterator node(tree); *node != nullptr; ++node)
            ++nodes;
        // The first row's height stands for all rows.
        treeRow = nodes > 0 ? tree->sizeHintForRow(0) : 0;
        frame = 2 * tree->frameWidth();
    }
    const int row = std::max(scale(16) + 2, treeRow);
    const int edge = scale(2) + frame;
    const int limit = paneAreaHeight() - scale(45);
    // Integer division drops a partial row. With a limit of 249, an edge of 4 and rows of 18, 20
    // nodes give 245 / 18 = 13 rows and a height of 238; 5 nodes give 94.
    const int rows = std::max(0, std::min(nodes * row, limit - edge) / row);
    const int height = std::max(scale(50), edge + rows * row);
    // As wide as the screen less the header's icon, where the names are cut least.
    const int width = std::max(0, window_.width() - scale(30));
    return QRect(window_.width() - width, scale(22), width, height);
}

// The tree overlaps the other panes here, so it must be raised above them.
void MainLayout::placeDropDown() {
    panes_.tree->setGeometry(dropDownRect());
    panes_.tree->raise();
}

} // namespace fv::ui
