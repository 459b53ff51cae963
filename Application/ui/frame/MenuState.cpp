/*
 * Turns the settings and the window's arrangement into check marks and enabled states on a
 * soft-key bar's actions. Items are looked up by command, and one the bar does not have is passed
 * over. The functions keep nothing between calls and write each state outright, so they can be
 * repeated after a change.
 */
#include "MenuState.h"

#include "SoftKeyBar.h"
#include "store/AppSettings.h"
#include "ui/common/Commands.h"

#include <QMenu>

namespace fv::ui {
namespace {

using namespace command;

void Mark(const SoftKeyBar& bar, std::uint16_t item, bool checked, bool enabled = true) {
    if (QAction* action = bar.action(item)) {
        action->setChecked(checked);
        action->setEnabled(enabled);
    }
}

// The popup entry that opens the submenu at position in the popup.
QAction* SubmenuAt(const QMenu* popup, int position) {
    // A null popup counts as one without entries, so the result is null as it is for a position
    // past the end.
    const QList<QAction*> actions = popup != nullptr ? popup->actions() : QList<QAction*>();
    return position < actions.size() ? actions[position] : nullptr;
}

} // namespace

void ApplyViewMarks(SoftKeyBar& bar, const AppSettings& settings, const ViewState& view) {
    const bool custom = settings.customSort != 0;
    Mark(bar, SortCustom, custom);
    Mark(bar, SortByName, !custom);
    // The bar of Manage Channels shares just the two sort items with the View menu.
    if (bar.kind() == SoftKeyBar::Kind::ManageChannels)
        return;

    constexpr std::uint16_t kTextSizeItems[] = {TextSmallest, TextSmaller, TextMedium, TextLarger, TextLargest};
    // The place in the table is the setting's value: textSize 2 checks TextMedium and clears the
    // other four.
    for (int size = 0; size < 5; ++size)
        Mark(bar, kTextSizeItems[size], settings.textSize == size);

    Mark(bar, Mode2, view.layoutMode == 1);
    Mark(bar, Mode1, view.layoutMode != 1);
    if (view.layoutMode == 1)
        Mark(bar, HidePreview, false, false);
    else
        Mark(bar, HidePreview, !view.previewShown);

    // Left and Right apply in mode 1 in landscape, Top and Bottom otherwise. In mode 1 landscape
    // with previewFirst, Left is checked, Right is enabled but unchecked, and Top and Bottom are
    // disabled.
    const bool sideBySide = view.layoutMode == 1 && view.landscape;
    Mark(bar, PreviewTop, !sideBySide && view.previewFirst, !sideBySide);
    Mark(bar, PreviewBottom, !sideBySide && !view.previewFirst, !sideBySide);
    Mark(bar, PreviewLeft, sideBySide && view.previewFirst, sideBySide);
    Mark(bar, PreviewRight, sideBySide && !view.previewFirst, sideBySide);
}

bool WaitsForRefresh(std::uint16_t command) {
    switch (command) {
    case Subscribe:
    case Options:
    case ManageChannels:
    case ImportFeeds:
    case Properties:
    case SortByName:
    case SortCustom:
        return true;
    default:
        return false;
    }
}

void ApplyRefreshState(SoftKeyBar& bar, bool refreshing) {
    if (bar.kind() == SoftKeyBar::Kind::ManageChannels)
        return;
    for (std::uint16_t item : {Subscribe, Options, ManageChannels, ImportFeeds}) {
        if (QAction* action = bar.action(item))
            action->setEnabled(!refreshing);
    }
    // A submenu's entry has command 0 and is not registered with the bar, so it is found by its
    // position.
    if (QAction* sort = SubmenuAt(bar.popup(ViewMenu), kSortChannelsPosition))
        sort->setEnabled(!refreshing);
}

} // namespace fv::ui
