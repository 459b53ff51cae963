/*
 * Turns a command number and one parameter into calls on the window's panes, layout, dialogs,
 * search bar or refresh controller, and follows a refresh from its start to its report. Commands
 * come in through dispatch, which turns them away after the shut-down or while a refresh blocks
 * them. startRefresh opens two tallies, which channelFailed and channelGotNewItems fill during the
 * run. The RefreshFinished command then turns them into a message box and a desktop notification.
 */
#include "CommandDispatcher.h"

#include "DialogLauncher.h"
#include "LaunchTimers.h"
#include "MainWindow.h"
#include "MenuState.h"
#include "MessageBox.h"
#include "SearchBar.h"
#include "SoftKeyBar.h"
#include "desktop/DesktopNotifier.h"
#include "store/Catalogue.h"
#include "store/CatalogueItems.h"
#include "store/CatalogueOrder.h"
#include "store/CatalogueStorage.h"
#include "store/NewItemsNotifySwitch.h"
#include "store/RefreshModeRule.h"
#include "ui/common/Commands.h"
#include "ui/common/StringTable.h"
#include "ui/panes/CatalogueModel.h"
#include "ui/panes/ReadingPanes.h"
#include "ui/refresh/RefreshController.h"

#include <QApplication>
#include <QTimer>

namespace fv::ui {

using namespace command;

CommandDispatcher::CommandDispatcher(MainWindow& window)
    : window_(window), launchTimers_(new LaunchTimers(window)) {
    // With the window as parent, Qt deletes the timers together with it, so nothing here frees
    // them.
    launchTimers_->setParent(&window);
}

CommandDispatcher::~CommandDispatcher() = default;

// Runs the command at once, before returning to the caller; MainWindow::post runs it after the
// current event instead. ReloadCurrentChannel also returns a value: the error number of its merge,
// 0 when the merge succeeded.
int CommandDispatcher::dispatch(std::uint16_t command, std::int32_t parameter) {
    // After the shut-down only the question whether a refresh runs still gets its real answer.
    if (window_.shutDownDone() && command != IsRefreshing)
        return 0;
    // The menus grey these out while a refresh runs; keys and launch words reach here all the same.
    if (WaitsForRefresh(command) && window_.refresh().refreshing())
        return 0;
    ReadingPanes& panes = window_.panes();
    MainLayout& layout = window_.layout();
    switch (command) {
    case Subscribe:
    case About:
    case Options:
    case ImportFeeds:
    case ExportFeeds:
    case Properties:
        runDialog(command, parameter);
        break;
    case Exit:
        window_.shutDown();
        break;
    case HidePreview:
        if (layout.mode() == 2) {
            layout.togglePreviewShown();
            panes.widgets().itemList->setFocus();
        }
        break;
    case PreviewTop:
    case PreviewLeft:
        layout.setPreviewFirst(true);
        break;
    case PreviewBottom:
    case PreviewRight:
        layout.setPreviewFirst(false);
        break;
    case Mode1:
        // The numbers are crossed: Mode1 selects layout 2, and Mode2 below selects layout 1.
        window_.switchMode(2);
        break;
    case Mode2:
        window_.switchMode(1);
        break;
    case SortByName:
    case SortCustom:
        sortChannels(command == SortByName);
        break;
    case TextLargest:
    case TextLarger:
    case TextMedium:
    case TextSmaller:
    case TextSmallest:
        // The size is the command's distance from TextSmallest, so TextSmallest itself stores 0
        // and larger texts store larger numbers. This relies on the five commands being numbered
        // in a row, from largest to smallest.
        window_.settings().textSize = static_cast<std::uint8_t>(TextSmallest - command);
        window_.updateMenuMarks();
        break;
    case ManageChannels:
        if (!window_.manageChannels())
            window_.enterManageChannels();
        break;
    case LeaveManageChannels:
        if (window_.manageChannels())
            window_.leaveManageChannels();
        break;
    case MarkAllRead:
    case MarkAllUnread:
        markAll(command == MarkAllRead);
        break;
    case Find:
        if (!window_.manageChannels()) {
            // Closing the drop-down gives the focus to the item list. It has to come before
            // open(), or it would take the keys away from the search field.
            if (window_.dropDownOpen())
                window_.setDropDownOpen(false);
            window_.searchBar().open();
        }
        break;
    case LeaveSearch:
        // One press undoes one step: an open search field is dismissed first, and only a further
        // press leaves the results. leaveSearch() is called before the mode is tested, so results
        // are left in both layouts, while the focus moves in layout 2 only.
        if (window_.searchBar().isVisible()) {
            window_.searchBar().dismiss();
        } else if (!window_.manageChannels() && panes.leaveSearch() && layout.mode() == 2) {
            if (window_.dropDownOpen())
                window_.setDropDownOpen(false);
            panes.widgets().itemList->setFocus();
        }
        break;
    case RefreshAll:
    case RefreshButton:
        // Index -1 stands for all channels. The same command serves the user and the schedule;
        // only the parameter AutomaticRefresh marks the run as automatic.
        startRefresh(-1, false, parameter == AutomaticRefresh);
        break;
    case RefreshChannel:
        startRefresh(parameter, false, false);
        break;
    case RefreshGroup:
        startRefresh(parameter, true, false);
        break;
    case NewGroup:
        panes.treeCommand(TreeAddGroup);
        break;
    case Edit:
        panes.treeCommand(TreeEdit);
        break;
    case Delete:
        panes.treeCommand(TreeDelete);
        break;
    case MoveUp:
    case MoveDown:
        panes.moveSelected(command == MoveUp ? -1 : 1);
        updateMoveButtons();
        break;
    case NavigateLeft:
    case NavigateRight:
    case NavigateUp:
    case NavigateDown:
    case NavigateReturn:
        navigate(command);
        break;
    case FocusItemList:
        // A request posted before the search field opened leaves the keys in the field.
        if (!window_.searchBar().isVisible())
            panes.widgets().itemList->setFocus();
        break;
    case UpdateMoveButtons:
        updateMoveButtons();
        break;
    case StartLaunchTimer:
        launchTimers_->start(parameter, 1000);
        break;
    case ReloadCurrentChannel:
        return reloadCurrentChannel();
    case IsRefreshing:
        return window_.refresh().refreshing() ? 1 : 0;
    case MergeChannelInBackground:
        MergeChannelItems(window_.catalogue(), parameter, true);
        break;
    case ShowChannel:
        panes.showChannel(parameter);
        break;
    case ShowCurrentItem:
        panes.showCurrentItem();
        break;
    case OpenReader:
        panes.openReader(parameter, false);
        break;
    case OpenReaderIfPreviewHidden:
        panes.openReader(parameter, true);
        break;
    case RefreshFinished:
        refreshFinished(parameter != 0);
        break;
    case ChannelRefreshed:
        panes.channelRefreshed(parameter);
        break;
    default:
        break;
    }
    return 0;
}

// Runs the dialog to its end and then brings the window in line with what it changed. Follow-up
// commands are posted, not dispatched, so they start only after this one has returned.
void CommandDispatcher::runDialog(std::uint16_t command, std::int32_t parameter) {
    const DialogOutcome outcome = window_.dialogs().run(command, parameter);
    ReadingPanes& panes = window_.panes();
    ChannelCatalogue& catalogue = window_.catalogue();
    if (command == Options)
        YieldClearAllToDefault(catalogue);
    if (command == Options && outcome.settingsChanged)
        panes.applyProxySettings();
    // The options asked for by the Today item end the program with them.
    if (command == Options && parameter == OptionsTodayPage)
        window_.post(Exit);
    // Back from a channel's properties, the keys go to the item list where it is shown.
    if (command == Properties && window_.layout().mode() == 2 && !window_.manageChannels())
        window_.post(FocusItemList);
    // The posts above are made even when the dialog changed nothing; the work below is for a
    // changed catalogue only.
    if (!outcome.catalogueChanged)
        return;
    if (command == Subscribe || command == ImportFeeds) {
        panes.rebuildTree(); // with the icons of the new channels
        if (command == Subscribe) {
            SaveGroups(catalogue);
            SaveChannels(catalogue);
        }
        // The channel selected in the tree is shown with its item, also when none was shown before (the
        // first channels of a first start).
        panes.showChannel(-1);
    } else if (command == Properties) {
        // The properties change a single record, so that channel alone is announced and the tree
        // is not rebuilt.
        panes.model().announceChannel(parameter);
    }
}

void CommandDispatcher::startRefresh(std::int32_t index, bool group, bool automatic) {
    if (window_.dropDownOpen())
        window_.setDropDownOpen(false);
    window_.panes().stopReadTimers();
    // When no new run starts, the tallies and the animation stay untouched; beginning them here
    // would wipe what the run in progress has collected.
    if (!window_.refresh().start({index, group, automatic}))
        return;
    failures_.begin(automatic);
    newItems_.begin(automatic);
    window_.softKeys().startAnimation();
    ApplyRefreshState(window_.softKeys(), true);
}

// Undoes what startRefresh set up and reports the run. A run without a connection skips only the
// icons: the animation and the soft keys' refresh state must be reset after any run.
void CommandDispatcher::refreshFinished(bool connected) {
    ReadingPanes& panes = window_.panes();
    if (connected)
        panes.reloadChannelIcons();
    if (window_.layout().mode() == 2)
        panes.widgets().itemList->setFocus();
    else
        panes.widgets().tree->setFocus();
    window_.softKeys().stopAnimation();
    ApplyRefreshState(window_.softKeys(), false);
    panes.refreshEnded();
    notifyNewItems();
    // With the window hidden, the end of the refresh is also the end of the program. The
    // notification has been handled by now, and the failures are not shown.
    if (!window_.isVisible()) {
        window_.post(Exit);
        return;
    }
    // Shown after this command has returned: the worker waits for it and must not wait for the user.
    const QString failures = failures_.takeMessage();
    if (!failures.isEmpty()) {
        // The text is captured by value because this function has returned when the box opens.
        // Binding the timer to the window cancels the call if the window is gone by then.
        QTimer::singleShot(0, &window_, [failures] {
            ShowMessage(failures.toStdU16String(), text(Text::Title).toStdU16String(), MessageIcon::Warning);
        });
    }
}

void CommandDispatcher::channelFailed(const std::u16string& title, const std::u16string& reason) {
    failures_.add(title, reason);
}

void CommandDispatcher::channelGotNewItems(const std::u16string& title, std::int32_t count) {
    newItems_.add(title, count);
}

void CommandDispatcher::notifyNewItems() {
    desktop::DesktopNotifier* notifier = window_.desktopNotifier();
    // An automatic run counts as unwatched even when the window is on the screen. A run the user
    // started counts as unwatched only when the window is hidden or minimised.
    const bool watched = window_.isVisible() && !window_.isMinimized() && !newItems_.automatic();
    if (watched || newItems_.empty() || notifier == nullptr || !NotifiesAboutNewItems())
        return;
    notifier->show(newItems_.summary(), newItems_.body());
}

int CommandDispatcher::reloadCurrentChannel() {
    ChannelCatalogue& catalogue = window_.catalogue();
    std::int32_t current = -1;
    {
        // The lock covers only the copying of the index, so neither the merge nor the reload below
        // runs under it.
        CatalogueLock lock(catalogue.structureLock);
        current = catalogue.currentChannel;
    }
    if (current < 0)
        return 0;
    // In both modes the new items are merged before the list is read again: a list read without the
    // merge would miss them until the next refresh.
    const std::error_code merged = MergeChannelItems(catalogue, current, false);
    window_.panes().reloadCurrentChannel();
    return merged.value();
}

void CommandDispatcher::navigate(std::uint16_t command) {
    ReadingPanes& panes = window_.panes();
    const LayoutPanes widgets = panes.widgets();
    // While channels are managed, a navigation key does no more than bring the focus back to the
    // tree.
    if (window_.manageChannels()) {
        widgets.tree->setFocus();
        return;
    }
    // Left and up step back by one, right and down step forward. NavigateReturn gets 1 as well but
    // does not use it.
    const int step = command == NavigateLeft || command == NavigateUp ? -1 : 1;
    if (window_.layout().mode() == 1) {
        switch (command) {
        case NavigateLeft:
        case NavigateRight:
            if (panes.previewHasFocus())
                panes.selectAdjacentChannel(step);
            else
                panes.scrollPreview(step);
            break;
        case NavigateReturn:
            if (panes.previewHasFocus())
                widgets.tree->setFocus();
            else
                widgets.preview->setFocus();
            break;
        default:
            break;
        }
        return;
    }
    switch (command) {
    case NavigateLeft:
    case NavigateRight:
        // Layout 2 beeps when there is no neighbour to go to, as at the end of the list; layout 1
        // above stays silent.
        if (!panes.selectAdjacentChannel(step))
            QApplication::beep();
        break;
    case NavigateUp:
    case NavigateDown:
        if (!panes.selectAdjacentItem(step))
            QApplication::beep();
        break;
    case NavigateReturn:
        panes.openReader(std::nullopt, false);
        break;
    default:
        break;
    }
}

void CommandDispatcher::sortChannels(bool byName) {
    // SwitchChannelOrder answers whether the order changed. Choosing the order already in force
    // rebuilds and saves nothing, but the menu marks are set again either way.
    if (SwitchChannelOrder(window_.catalogue(), byName)) {
        window_.panes().rebuildTree();
        SaveSettings(window_.settings());
    }
    window_.updateMenuMarks();
}

void CommandDispatcher::markAll(bool read) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The read timers are stopped first, so that none of them marks an item read after the user
    // has marked all unread.
    window_.panes().stopReadTimers();
    window_.panes().markAll(read);
    QApplication::restoreOverrideCursor();
}

void CommandDispatcher::updateMoveButtons() {
    SoftKeyBar& bar = window_.softKeys();
    // The bar may lack these actions, so each one is tested before use. A button is enabled only
    // when the selection can move in its direction.
    if (QAction* up = bar.action(MoveUp))
        up->setEnabled(window_.panes().canMoveSelected(-1));
    if (QAction* down = bar.action(MoveDown))
        down->setEnabled(window_.panes().canMoveSelected(1));
}

} // namespace fv::ui
