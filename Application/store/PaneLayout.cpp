/*
 * Computes the starting panes of both layout modes by scaling fixed design numbers to the screen,
 * once per orientation. Pane extents go through ScaleRes, while the gap of 10 between the panes
 * goes through Scale; the second pane starts behind the gap and gives up the same amount of its
 * own extent.
 */
#include "PaneLayout.h"

namespace fv {

PaneLayout DefaultTreeLayout(const DisplayMetrics& metrics) {
    const auto s = [&](int n) { return Scale(metrics, n); };
    const auto r = [&](int n) { return ScaleRes(metrics, n); };
    PaneLayout layout;
    layout.previewFirst = {0, 0};
    layout.tree[kPortrait] = {0, 0, r(240), r(99)};
    layout.tree[kLandscape] = {0, 0, r(150), r(189)};
    // With both scales at 1 the tree ends at 99, the pane starts at 109 and, 159 high, ends at
    // 268.
    layout.secondPane[kPortrait] = {0, r(99) + s(10), r(240), r(169) - s(10)};
    layout.secondPane[kLandscape] = {r(150) + s(10), 0, r(170) - s(10), r(189)};
    layout.previewShown = {1, 1};
    layout.reservedFlags0 = {1, 1};
    layout.reservedFlags1 = {0, 0};
    return layout;
}

PaneLayout DefaultListLayout(const DisplayMetrics& metrics) {
    const auto s = [&](int n) { return Scale(metrics, n); };
    const auto r = [&](int n) { return ScaleRes(metrics, n); };
    PaneLayout layout;
    layout.previewFirst = {0, 0};
    layout.previewShown = {1, 1};
    layout.list[kPortrait] = {0, s(22), r(240), r(100)};
    layout.list[kLandscape] = {0, s(22), r(320), r(68)};
    // At scale 1 this starts at 22 + 100 + 10 = 132 and is 136 high, so it ends at 268 as in the
    // tree layout.
    layout.secondPane[kPortrait] = {0, s(22) + r(100) + s(10), r(240), r(146) - s(10)};
    layout.secondPane[kLandscape] = {0, s(22) + r(68) + s(10), r(320), r(98) - s(10)};
    layout.tree[kPortrait] = {r(1), s(21), r(150), r(100)};
    layout.tree[kLandscape] = layout.tree[kPortrait];
    layout.reservedFlags0 = {1, 1};
    layout.reservedFlags1 = {1, 1};
    return layout;
}

} // namespace fv
