/*
 * Builds the main window and owns its parts: settings, catalogue, panes, layout, refresh
 * controller, dialogs and command dispatcher. Soft keys, shortcuts and refresh events become
 * command numbers, which reach the dispatcher at once through dispatch or after the current event
 * through post. The layout mode in settings_, manageChannels_ and the tree's visibility decide
 * what is on show; switchMode, enterManageChannels and leaveManageChannels keep the widgets in
 * step with them. The window paints its header, splitter and title itself. shutDown closes open
 * dialogs, stops the refresh and saves before the program quits.
 */
#include "MainWindow.h"

#include "CommandDispatcher.h"
#include "DialogLauncher.h"
#include "LaunchTimers.h"
#include "MenuState.h"
#include "MessageBox.h"
#include "SearchBar.h"
#include "SoftKeyBar.h"
#include "dialogs/ScreenMessageBox.h"
#include "dialogs/ScreenTitle.h"
#include "registry/Registry.h"
#include "store/Catalogue.h"
#include "store/CatalogueStorage.h"
#include "ui/common/ArtworkStrip.h"
#include "ui/common/Commands.h"
#include "ui/common/FitTextWithEllipsis.h"
#include "ui/common/GuiMessages.h"
#include "ui/common/SharedFont.h"
#include "ui/common/StringTable.h"
#include "ui/panes/CatalogueModel.h"
#include "ui/panes/ReadingPanes.h"
#include "ui/refresh/ProgressWindow.h"
#include "ui/refresh/RefreshController.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QTimer>
#include <vector>

// Resources of a static library are registered by hand, outside any namespace.
static void InitProgramResources() {
    Q_INIT_RESOURCE(resources);
}

namespace fv::ui {
namespace {

// How often a catalogue that could not be saved is tried again.
constexpr int kSaveAgainMs = 30'000;

// The splitter's pictures: start cap, middle tile, grip, end cap.
constexpr int kSplitterStart = 0;
constexpr int kSplitterTile = 1;
constexpr int kSplitterGrip = 2;
constexpr int kSplitterEnd = 3;

} // namespace

// The order of the steps matters. The settings are loaded before the catalogue that is created
// from them, the catalogue before the panes, and the panes before the layout that takes their
// widgets. refresh_ must exist before createSoftKeys, which asks it whether a refresh runs.
MainWindow::MainWindow(const DisplayProfile& profile) : profile_(profile) {
    InitProgramResources();
    setObjectName(text(Text::WindowClass));
    setWindowTitle(text(Text::Title));
    setAccessibleName(text(Text::Title));
    setWindowIcon(QIcon(QStringLiteral(":/res/feedVolta.svg")));
    setFocusPolicy(Qt::ClickFocus);
    resize(profile.size);

    const DisplayMetrics& metrics = profile.metrics;
    font_ = SharedFont(metrics);
    UseSharedFontEverywhere(metrics);
    setFont(font_);
    SetDefaultSettings(settings_, metrics);
    std::vector<std::u16string> startMessages;
    // A damaged file keeps the defaults in force, and refuses to be saved over.
    if (const std::string damage = RegistryDamage(); !damage.empty())
        startMessages.push_back(text(Text::RegistryDamaged)
                                    .arg(QString::fromStdString(RegistryFile().string()),
                                         QString::fromStdString(damage))
                                    .toStdU16String());
    // Both strings go into one arg call, which replaces the markers in a single pass. With chained
    // calls, a "%2" inside the path would be taken for a marker.
    if (const std::string damage = LoadSettings(settings_); !damage.empty())
        startMessages.push_back(text(Text::SettingsDamaged)
                                    .arg(QString::fromStdString(SettingsFilePath().string()),
                                         QString::fromStdString(damage))
                                    .toStdU16String());

    loadCatalogue(std::move(startMessages));
    panes_ = CreateReadingPanes(*this);
    layout_ = std::make_unique<MainLayout>(settings_, metrics, *this, panes_->widgets());
    layout_->normalise();
    layout_->laidOut = [this] { updateMenuMarks(); };
    // The header shows the current channel's title and icon, and the reader's item position.
    const CatalogueModel& model = panes_->model();
    const auto repaintHeader = [this] { update(layout_->headerRect()); };
    connect(&model, &CatalogueModel::currentChannelChanged, this, repaintHeader);
    connect(&model, &CatalogueModel::channelChanged, this, repaintHeader);
    connect(&model, &CatalogueModel::shownItemChanged, this, repaintHeader);
    connect(&model, &CatalogueModel::structureChanged, this, repaintHeader);
    connect(&model, &CatalogueModel::searchChanged, this, repaintHeader);
    splitterArt_ = std::make_unique<ArtworkStrip>(QStringLiteral(":/res/splitter.svg"), 4);
    headerArt_ = std::make_unique<ArtworkStrip>(QStringLiteral(":/res/header.svg"), 2);
    openArrowArt_ = std::make_unique<ArtworkStrip>(QStringLiteral(":/res/dropdown-open.svg"), 1);
    closedArrowArt_ = std::make_unique<ArtworkStrip>(QStringLiteral(":/res/dropdown-closed.svg"), 1);

    progress_ = std::make_unique<ProgressWindow>(*this, metrics);
    refresh_ = std::make_unique<RefreshController>(*catalogue_, progress_.get());
    // The refresh controller gets its results from the same command table as the menus.
    // dispatcher_ is created just below; until then dispatch answers 0.
    refresh_->deliver = [this](std::uint16_t command, std::int32_t parameter) { return dispatch(command, parameter); };
    dialogs_ = std::make_unique<DialogLauncher>(*this, *catalogue_, settings_, metrics, font_);
    dispatcher_ = std::make_unique<CommandDispatcher>(*this);
    refresh_->deliverFailure = [this](const std::u16string& title, const std::u16string& reason) {
        dispatcher_->channelFailed(title, reason);
    };
    refresh_->deliverNewItems = [this](const std::u16string& title, std::int32_t count) {
        dispatcher_->channelGotNewItems(title, count);
    };
    createSoftKeys(false);
    addShortcuts();
    // The header is drawn by the window; this stand-in over it, which draws nothing and lets taps through,
    // carries its texts for screen readers.
    channelHeader_ = new QWidget(this);
    channelHeader_->setAttribute(Qt::WA_TransparentForMouseEvents);
    channelHeader_->setAccessibleName(QStringLiteral("No channel"));
    channelHeader_->hide();
    searchBar_ = new SearchBar(metrics, this);
    connect(searchBar_, &SearchBar::submitted, this, [this](const QString& query) { panes_->search(query); });
    // The search field reports the height it takes, and the panes are laid out again below it.
    connect(searchBar_, &SearchBar::heightTaken, this, [this](int height) {
        layout_->setTopInset(height);
        layout_->layOut(true);
    });

    // Any stored value but 1 becomes 2. The mode is then set to 0, which matches neither layout,
    // so that switchMode makes the full switch. With a stored 2 left in place it would return
    // early, and the tree and the item list hidden here would stay hidden.
    const int storedMode = settings_.layoutMode == 1 ? 1 : 2;
    settings_.layoutMode = 0;
    panes_->widgets().tree->hide();
    panes_->widgets().itemList->hide();
    switchMode(storedMode);
    // In layout 2 the tree is hidden by now, and the FocusItemList that switchMode posted takes
    // the keys to the item list once events run.
    panes_->widgets().tree->setFocus();
    updateMenuMarks();
    CatchUpMissedSchedule(settings_);

    // A catalogue that could not be saved (a store another program keeps locked, a full disk) stays in
    // memory and is saved as soon as the store takes it.
    auto* saveAgain = new QTimer(this);
    connect(saveAgain, &QTimer::timeout, this, [this] { saveUnsavedCatalogue(); });
    saveAgain->start(kSaveAgainMs);
}

MainWindow::~MainWindow() {
    // The dispatcher goes first: a command delivered while the refresh controller is being
    // destroyed then gets 0 from dispatch and touches no panes.
    dispatcher_.reset();
    refresh_.reset();
}

void MainWindow::loadCatalogue(std::vector<std::u16string> startMessages) {
    // A store that cannot be read is reported; it refuses to be saved over.
    std::vector<std::u16string> errors = std::move(startMessages);
    // No window is up yet to carry a message box, so messages raised while the catalogue loads are
    // collected. The handler refers to the local vector and must not be called after this function
    // has returned.
    InstallMessageHandler([&errors](std::u16string_view text, std::u16string_view, MessageIcon) {
        errors.emplace_back(text);
    });
    catalogue_ = CreateCatalogue(settings_);
    messages_ = std::make_unique<GuiMessages>(*this);
    const std::string failure = CatalogueLoadFailure(*catalogue_);
    // This has to be added before the timer below copies the vector; a message added later would
    // not be shown.
    if (!failure.empty())
        errors.push_back(text(Text::CatalogueUnreadable).arg(QString::fromStdString(failure)).toStdU16String());
    catalogueReadable_ = failure.empty();
    // Shown once the window is up, over it.
    QTimer::singleShot(0, this, [errors] {
        for (const std::u16string& error : errors)
            ShowMessage(error, text(Text::Title).toStdU16String(), MessageIcon::Error);
    });
}

// Replaces the soft key bar by one of the other kind along the bottom edge. The old bar is deleted
// later, from the event loop, because one of its own events may still be on the way. Pointers to
// the old bar or its actions must not be kept across this call.
void MainWindow::createSoftKeys(bool manage) {
    if (softKeys_ != nullptr)
        softKeys_->deleteLater();
    const int iconSize = Scale(profile_.metrics, 16);
    softKeys_ = new SoftKeyBar(manage ? SoftKeyBar::Kind::ManageChannels : SoftKeyBar::Kind::Normal, iconSize, this);
    softKeys_->setFont(font_);
    connect(softKeys_, &SoftKeyBar::commandTriggered, this, [this](std::uint16_t command) {
        // A menu item runs after its menu has closed.
        post(command, 0);
    });
    const int height = Scale(profile_.metrics, 26);
    softKeys_->setGeometry(0, this->height() - height, width(), height);
    softKeys_->show();
    // A new bar knows nothing of a refresh already running, so the state is applied to it at once.
    ApplyRefreshState(*softKeys_, refresh_->refreshing());
}

void MainWindow::addShortcuts() {
    const std::pair<QKeySequence, std::uint16_t> keys[] = {
        {QKeySequence(Qt::Key_F5), command::RefreshAll},
        {QKeySequence(Qt::CTRL | Qt::Key_Q), command::Exit},
        {QKeySequence(Qt::CTRL | Qt::Key_N), command::Subscribe},
        {QKeySequence(Qt::CTRL | Qt::Key_F), command::Find},
        {QKeySequence(Qt::Key_Escape), command::LeaveSearch},
        {QKeySequence(Qt::Key_Back), command::LeaveSearch},
    };
    for (const auto& [sequence, command] : keys) {
        auto* shortcut = new QShortcut(sequence, this);
        // The command number is copied into the closure, since the array it comes from ends with
        // this function.
        connect(shortcut, &QShortcut::activated, this, [this, command = command] { dispatch(command, 0); });
    }
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [this] {
        // Help opens at the section on managing channels while that screen is up, otherwise at its
        // contents.
        dialogs_->help(manageChannels_ ? QStringLiteral("#ManageCh") : QString());
    });
}

// Without a dispatcher, as during construction and destruction, a command does nothing and answers
// 0.
int MainWindow::dispatch(std::uint16_t command, std::int32_t parameter) {
    return dispatcher_ ? dispatcher_->dispatch(command, parameter) : 0;
}

// Queues the command for the window's thread and returns at once; the command's result is lost.
// Use it when the caller must finish first, as a dialog, a menu or closeEvent must.
void MainWindow::post(std::uint16_t command, std::int32_t parameter) {
    QMetaObject::invokeMethod(this, [this, command, parameter] { dispatch(command, parameter); },
                              Qt::QueuedConnection);
}

bool MainWindow::manageChannels() const {
    return manageChannels_;
}

// Changes between layout 1, with the tree beside the preview, and layout 2, with the item list and
// the tree as a drop-down. The new mode is stored before layOut runs, because the layout was built
// on the same settings_. A caller that needs the switch made in full sets layoutMode to 0 first.
void MainWindow::switchMode(int mode) {
    if (mode == settings_.layoutMode) {
        update();
        return;
    }
    const LayoutPanes widgets = panes_->widgets();
    if (mode == 1) {
        settings_.layoutMode = 1;
        panes_->setDropDownPresentation(false);
        widgets.preview->show();
        layout_->layOut(true);
        widgets.itemList->hide();
        widgets.tree->show();
        widgets.tree->setFocus();
        panes_->showChannel(-1);
    } else {
        // The old preview and its read timers go before the item list is reset, so that no timer
        // acts on an item that is no longer shown.
        panes_->clearPreview();
        panes_->stopReadTimers();
        settings_.layoutMode = 2;
        widgets.itemList->show();
        panes_->resetItemList();
        layout_->layOut(true);
        widgets.tree->hide();
        panes_->setDropDownPresentation(true);
        // Posted, so that the focus moves only after the switch and whatever called it have
        // finished.
        post(command::FocusItemList);
    }
    update();
}

// Turns the window into the channel manager: the tree alone, with its own soft keys.
// settings_.layoutMode is left as it is, which lets leaveManageChannels return to the same layout.
void MainWindow::enterManageChannels() {
    createSoftKeys(true);
    manageChannels_ = true;
    const LayoutPanes widgets = panes_->widgets();
    widgets.preview->hide();
    widgets.itemList->hide();
    update();
    // An empty ViewState is passed because the preview is hidden here; the new bar must exist by
    // now.
    ApplyViewMarks(*softKeys_, settings_, {});
    panes_->setDropDownPresentation(false);
    panes_->setManagePresentation(true);
    layout_->setManageChannels(true);
    layout_->layOut(false);
    widgets.tree->show();
    widgets.tree->setFocus();
    // The move buttons depend on the selected row, so they are set once the tree is in its
    // managing form.
    dispatch(command::UpdateMoveButtons);
}

void MainWindow::leaveManageChannels() {
    panes_->setManagePresentation(false);
    // The channel selected while managing becomes the current one before switchMode shows the
    // panes again.
    panes_->adoptTreeSelection();
    manageChannels_ = false;
    layout_->setManageChannels(false);
    createSoftKeys(false);
    // The mode itself has not changed, so it is set to 0 to make switchMode restore the widgets
    // that enterManageChannels hid.
    const int mode = settings_.layoutMode;
    settings_.layoutMode = 0;
    switchMode(mode);
    panes_->widgets().tree->update();
}

// There is no flag for the drop-down: in layout 2 the tree is visible only as the drop-down, so
// its visibility is the state. The manager shows the tree too and is therefore excluded.
bool MainWindow::dropDownOpen() const {
    return settings_.layoutMode == 2 && !manageChannels_ && panes_->widgets().tree->isVisible();
}

// Mode and manager are not tested here, so callers do it first: in layout 1, closing would hide
// the tree for good. The header is repainted because its arrow shows the state.
void MainWindow::setDropDownOpen(bool open) {
    const LayoutPanes widgets = panes_->widgets();
    if (open) {
        layout_->placeDropDown();
        widgets.tree->show();
        widgets.tree->setFocus();
    } else {
        widgets.tree->hide();
        widgets.itemList->setFocus();
    }
    update(layout_->headerRect());
}

void MainWindow::showHelp(const QString& topic) {
    dialogs_->help(topic);
}

// True for Yes or OK; any other answer counts as a refusal. Yes/No questions carry the warning
// icon, OK/Cancel ones the question icon.
bool MainWindow::ask(const QString& question, const QString& caption, bool yesNo) {
    const auto buttons = yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok | QMessageBox::Cancel;
    const auto answer = ScreenMessageBox::Show(this, yesNo ? QMessageBox::Warning : QMessageBox::Question, caption,
                                               question, buttons);
    return answer == QMessageBox::Yes || answer == QMessageBox::Ok;
}

void MainWindow::updateMenuMarks() {
    // A layout pass during construction can come here before the soft keys exist; the constructor
    // calls this again near its end.
    if (softKeys_ == nullptr)
        return;
    ViewState view;
    view.layoutMode = settings_.layoutMode;
    view.landscape = layout_->landscape();
    view.previewFirst = layout_->previewFirst();
    view.previewShown = layout_->previewShown();
    ApplyViewMarks(*softKeys_, settings_, view);
    panes_->setTextSize(settings_.textSize);
}

// Dismisses the visible modal windows and tells whether there was one. Dialogs are rejected, so
// their callers see a cancel. The nested event loops end only after this call has returned, which
// is why shutDown posts Exit again instead of going on.
bool MainWindow::closeModalWindows() {
    bool closed = false;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isModal() || !widget->isVisible())
            continue;
        if (auto* dialog = qobject_cast<QDialog*>(widget))
            dialog->reject();
        else
            widget->close();
        closed = true;
    }
    return closed;
}

void MainWindow::endBySignal() {
    // Messages are redirected before the exit is posted, so that one raised on the way out does
    // not wait for a click.
    messages_->sendToStandardError();
    post(command::Exit);
}

void MainWindow::saveUnsavedCatalogue() {
    if (shutDown_ || !CatalogueUnsaved(*catalogue_))
        return;
    ChannelCatalogue* catalogue = catalogue_.get();
    // The closure holds a plain pointer, so this work must end before the catalogue does; shutDown
    // waits for it through waitForAll.
    catalogue_->backgroundMerges.start([catalogue] { SaveUnsavedCatalogue(*catalogue); });
}

void MainWindow::shutDown() {
    if (shutDown_)
        return;
    // A message box or dialog open below this call (one that a refresh waits for, say) would wait for the
    // shut-down while the shut-down waited for the refresh: they go first.
    if (closeModalWindows()) {
        post(command::Exit);
        return;
    }
    // Set before the wait, so that a second Exit returns at the top and the save timer starts no
    // new work. The refresh is stopped before the saves, so that they write a catalogue it no
    // longer changes.
    shutDown_ = true;
    refresh_->stopAndWait();
    SaveSettings(settings_);
    softKeys_->hide();
    // A catalogue that could not be read refuses to be saved over the store.
    SaveGroups(*catalogue_);
    SaveChannels(*catalogue_);
    // Background work, a retried save included, ends here before the program quits.
    catalogue_->backgroundMerges.waitForAll();
    hide();
    QCoreApplication::quit();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing the window is "Exit": the shut-down sequence decides when the program ends.
    event->ignore();
    post(command::Exit);
}

void MainWindow::showEvent(QShowEvent* event) {
    // The refresh controller is told of both showing and hiding; refresh_ must therefore exist
    // before the window is first shown.
    refresh_->setVisible(true);
    QWidget::showEvent(event);
}

void MainWindow::hideEvent(QHideEvent* event) {
    refresh_->setVisible(false);
    QWidget::hideEvent(event);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Both tests allow for a size change that arrives before the constructor has made these parts.
    if (softKeys_ != nullptr) {
        const int height = Scale(profile_.metrics, 26);
        softKeys_->setGeometry(0, this->height() - height, width(), height);
    }
    // The window stands for the screen: a new size is a new screen, and may be a new orientation.
    if (layout_ != nullptr)
        layout_->layOut(true);
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton && layout_->splitterHit(point.x(), point.y()))
        dragAnchor_ = point;
}

void MainWindow::mouseMoveEvent(QMouseEvent* event) {
    // A negative anchor means that no drag is under way; mouseReleaseEvent sets it to (-1, -1).
    if (dragAnchor_.x() < 0 || dragAnchor_.y() < 0)
        return;
    const QPoint point = event->position().toPoint();
    // The layout takes the vertical distance first. The anchor follows the pointer, so each call
    // passes only the newest step: a press at y 100 followed by moves to 104 and 107 passes 4 and
    // then 3.
    layout_->moveSplitter(point.y() - dragAnchor_.y(), point.x() - dragAnchor_.x());
    dragAnchor_ = point;
    update();
}

void MainWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    dragAnchor_ = QPoint(-1, -1);
    if (settings_.layoutMode != 2 || manageChannels_)
        return;
    const QPoint point = event->position().toPoint();
    const int s1 = Scale(profile_.metrics, 1);
    // The bounds are exclusive: unscaled, a tap counts from y 2 to y 20.
    const bool onHeader = s1 < point.x() && point.x() < width() && s1 < point.y() &&
                          point.y() < Scale(profile_.metrics, 21);
    // A tap on the header toggles the drop-down, and a release anywhere else on the window closes
    // it. In both closing cases the item list gets the focus.
    setDropDownOpen(onHeader && !dropDownOpen());
}

void MainWindow::keyReleaseEvent(QKeyEvent* event) {
    // Keys reach the window itself only when none of its panes has the focus.
    if (QApplication::focusWidget() != this) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
        dispatch(command::NavigateLeft);
        break;
    case Qt::Key_Right:
        dispatch(command::NavigateRight);
        break;
    case Qt::Key_Up:
        dispatch(command::NavigateUp);
        break;
    case Qt::Key_Down:
        dispatch(command::NavigateDown);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        dispatch(command::NavigateReturn);
        break;
    default:
        QWidget::keyReleaseEvent(event);
    }
}

void MainWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font_);
    channelHeader_->setVisible(!manageChannels_ && settings_.layoutMode == 2);
    if (manageChannels_) {
        painter.fillRect(rect(), Qt::white);
        paintManageTitle(painter);
        return;
    }
    painter.fillRect(rect(), Qt::white);
    if (layout_->previewShown())
        paintSplitter(painter);
    if (settings_.layoutMode == 2)
        paintHeader(painter);
}

void MainWindow::paintSplitter(QPainter& painter) {
    const QRect bar = layout_->splitterRect();
    const int cap = Scale(profile_.metrics, 1) == 2 ? 31 : 21;
    if (layout_->splitterDirection() == SplitterDirection::Horizontal) {
        const int y = bar.y();
        const int thickness = bar.height();
        const int w = width();
        // The tile is drawn first, between the caps, and the grip last, on top of it. For a width
        // of 240 and a cap of 21 the tile runs from 21 over 198 pixels, the end cap starts at 219
        // and the grip at 109.
        splitterArt_->draw(painter, kSplitterTile, QRectF(cap, y, w - 2 * cap, thickness));
        splitterArt_->draw(painter, kSplitterStart, QRectF(0, y, cap, thickness));
        splitterArt_->draw(painter, kSplitterEnd, QRectF(w - cap, y, cap, thickness));
        splitterArt_->draw(painter, kSplitterGrip, QRectF((w - cap) / 2, y, cap, thickness));
        return;
    }
    // The vertical bar: the same pictures turned a quarter.
    const int x = bar.x();
    const int thickness = bar.width();
    const int h = layout_->paneAreaHeight();
    painter.save();
    // After moving to the bar's right edge and turning by 90 degrees, x runs down the window and y
    // runs left across the bar, so the calls below mirror the horizontal ones.
    painter.translate(x + thickness, 0);
    painter.rotate(90);
    splitterArt_->draw(painter, kSplitterTile, QRectF(cap, 0, h - 2 * cap, thickness));
    splitterArt_->draw(painter, kSplitterStart, QRectF(0, 0, cap, thickness));
    splitterArt_->draw(painter, kSplitterEnd, QRectF(h - cap, 0, cap, thickness));
    splitterArt_->draw(painter, kSplitterGrip, QRectF((h - cap) / 2, 0, cap, thickness));
    painter.restore();
}

void MainWindow::paintHeader(QPainter& painter) {
    const DisplayMetrics& m = profile_.metrics;
    const int w = width();
    const int height = Scale(m, 22);
    const int cap = Scale(m, 1) == 2 ? 56 : 24;
    headerArt_->draw(painter, 1, QRectF(cap, 0, w - cap, height));
    headerArt_->draw(painter, 0, QRectF(0, 0, cap, height));

    const std::optional<ItemPosition> position = panes_->readerPosition();
    // Room for the title when the arrow stands at the right. Unscaled and 240 wide, it gets 170
    // pixels from x 43 and ends at 213, clear of the arrow at 220.
    int titleWidth = w - Scale(m, 70);
    QString positionText;
    if (position) {
        const QFont bold = SharedFont(m, 13, true);
        painter.setFont(bold);
        // The number is capped at the count, so an item 6 in a list that has shrunk to 5 shows as
        // 5/5.
        const QString count = QStringLiteral("%1/%2").arg(std::min(position->number, position->count)).arg(position->count);
        const int textWidth = painter.fontMetrics().horizontalAdvance(count);
        painter.drawText(QRect(0, Scale(m, 2), w - Scale(m, 3), Scale(m, 20)), Qt::AlignRight | Qt::AlignVCenter,
                         count);
        painter.setFont(font_);
        // The title gives way to the count. With a width of 240 and a count 30 wide it gets 160
        // pixels and ends at 203, while the count starts at 207.
        titleWidth = w - (textWidth + Scale(m, 50));
        positionText =
            QStringLiteral("Item %1 of %2").arg(std::min(position->number, position->count)).arg(position->count);
    } else {
        ArtworkStrip& arrow = dropDownOpen() ? *openArrowArt_ : *closedArrowArt_;
        arrow.draw(painter, 0, QRectF(w - Scale(m, 20), Scale(m, 4), Scale(m, 16), Scale(m, 16)));
    }

    // The search title is the starting value; a valid current channel replaces it with its own
    // title.
    QString title = panes_->searchTitle().value_or(QString());
    int channel = -1;
    {
        // The title is copied under the lock, so the drawing below needs neither the lock nor the
        // channel record.
        CatalogueLock lock(catalogue_->structureLock);
        channel = catalogue_->currentChannel;
        if (channel >= 0 && channel < ChannelCount(*catalogue_))
            title = QString::fromStdU16String(catalogue_->channels[channel].title);
    }
    if (channel >= 0) {
        const QPixmap icon = panes_->channelIcon(channel);
        painter.drawPixmap(QRect(Scale(m, 23), Scale(m, 4), Scale(m, 16), Scale(m, 16)), icon);
    }
    painter.drawText(QRect(Scale(m, 43), Scale(m, 2), std::max(0, titleWidth), Scale(m, 20)),
                     Qt::AlignLeft | Qt::AlignVCenter, FitTextWithEllipsis(painter.fontMetrics(), title, titleWidth));
    channelHeader_->setGeometry(0, 0, w, height);
    describeHeader(title, positionText);
}

// Runs with each painting of the header, so it compares first and raises an accessibility event
// only for a text that changed. Otherwise a screen reader could be notified at every repaint. An
// empty position clears the description.
void MainWindow::describeHeader(const QString& title, const QString& position) {
    const QString name = title.isEmpty() ? QStringLiteral("No channel") : title;
    if (name != channelHeader_->accessibleName()) {
        channelHeader_->setAccessibleName(name);
        QAccessibleEvent event(channelHeader_, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    if (position != channelHeader_->accessibleDescription()) {
        channelHeader_->setAccessibleDescription(position);
        QAccessibleEvent event(channelHeader_, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void MainWindow::paintManageTitle(QPainter& painter) {
    const DisplayMetrics& m = profile_.metrics;
    // At most 45 characters of the title are drawn; the present text is shorter and appears whole.
    DrawScreenTitle(painter, m, SharedFont(m, 13, true), text(Text::ManageChannelsTitle).left(45), width());
}

} // namespace fv::ui
