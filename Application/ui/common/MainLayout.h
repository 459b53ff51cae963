#pragma once

#include "store/AppSettings.h"
#include "store/DisplayMetrics.h"

#include <QRect>
#include <functional>

class QWidget;

namespace fv::ui {

// The three panes the layout arranges, as plain widgets: the tree (also the drop-down of layout mode 2),
// the item list and the preview.
struct LayoutPanes {
    QWidget* tree = nullptr;
    QWidget* itemList = nullptr;
    QWidget* preview = nullptr;
};

// A horizontal splitter is a bar between a top and a bottom pane; a vertical one stands between a left
// and a right pane (layout mode 1 in landscape).
enum class SplitterDirection { Horizontal, Vertical };

// Arranges the panes in the main window by the layout mode, the orientation and the geometry kept in the
// settings, which it changes as the user drags the splitter or moves the preview. The window stands for
// the screen: it is landscape when wider than high (a square counts as portrait), and the soft-key bar
// takes the bottom Scale(26) pixels.
class MainLayout {
  public:
    MainLayout(AppSettings& settings, const DisplayMetrics& metrics, QWidget& window, LayoutPanes panes);

    // Called after every layout pass that was not in Manage Channels (the menu marks follow it). The tree
    // fits its labels to a new width by itself.
    std::function<void()> laidOut;

    int scale(int n) const { return Scale(metrics_, n); }
    int scaleRes(int n) const { return ScaleRes(metrics_, n); }
    const DisplayMetrics& metrics() const { return metrics_; }

    int orientation() const; // kPortrait or kLandscape
    bool landscape() const { return orientation() == kLandscape; }
    int mode() const { return settings_.layoutMode; }
    PaneLayout& block() { return mode() == 1 ? settings_.treeLayout : settings_.listLayout; }
    const PaneLayout& block() const { return mode() == 1 ? settings_.treeLayout : settings_.listLayout; }

    // Once, after setting.conf is read: rectangles laid out for another screen (another profile on the
    // same device root, whose panes would be squeezed to nothing here) become this screen's defaults, and
    // the stored pane positions that follow the first pane are set from it.
    void normalise();

    void layOut(bool force);
    // Positions for a mode switch; the caller shows, hides and focuses the panes around it.
    void setMode(int mode) { settings_.layoutMode = mode; }
    void setManageChannels(bool on) { manageChannels_ = on; }
    // A line over the window's top (the search field): in layout mode 1, which has no header strip for it,
    // the panes at the top start below it. The stored geometry stays as it is.
    void setTopInset(int height) { topInset_ = height; }
    bool manageChannels() const { return manageChannels_; }

    void setPreviewFirst(bool first);
    void togglePreviewShown();
    bool previewShown() const;
    bool previewFirst() const { return block().previewFirst[orientation()] != 0; }

    // The splitter: whether (x, y) lies on it, a drag step, and the gap it occupies.
    bool splitterHit(int x, int y) const;
    void moveSplitter(int dy, int dx);
    QRect splitterRect() const;
    SplitterDirection splitterDirection() const;

    // Mode 2: the channel header strip at the top, and the tree shown under it as a drop-down.
    QRect headerRect() const;
    // The drop-down under the header: from the header's icon to the right edge, a row for every node
    // down to the soft-key bar.
    QRect dropDownRect() const;
    void placeDropDown();
    // The height of the area the panes may take above the soft-key bar.
    int paneAreaHeight() const;

  private:
    void fitToScreen();
    void place(QWidget* pane, PaneRect rect, bool extendToBottom);
    // Stretches the panes that span the screen (all but the side by side panes of layout mode 1 in
    // landscape) to the window's width.
    void spanWindowWidth(PaneLayout& layout, int orientation) const;
    QWidget* firstPane() const;
    QWidget* secondPane() const;
    PaneRect& firstRect();

    AppSettings& settings_;
    DisplayMetrics metrics_;
    QWidget& window_;
    LayoutPanes panes_;
    bool manageChannels_ = false;
    int topInset_ = 0;
    int lastOrientation_ = -1;
};

} // namespace fv::ui
