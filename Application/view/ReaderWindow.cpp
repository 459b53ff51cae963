/*
 * Shows one page at a time in a modal, frameless window laid over its owner, with a tool bar above
 * the page and a menu bar below. Moves are not carried out here: buttons and the view's keys both
 * end in the command signal, and whoever listens answers with showPage and setNavigationFlags. The
 * tables of moves and text sizes run parallel to the arrays of actions, so a row's index is what
 * links a command to its button and its availability.
 */
#include "ReaderWindow.h"

#include "BottomBarMenus.h"
#include "HtmlView.h"
#include "MessageBox.h"
#include "store/AppSettings.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace fv {
namespace {

struct Move {
    int command;
    const char* name;
    QStyle::StandardPixmap icon;
};

// The four moves, in tool bar order.
constexpr Move kMoves[] = {
    {102, "Previous Channel", QStyle::SP_MediaSeekBackward},
    {103, "Next Channel", QStyle::SP_MediaSeekForward},
    {104, "Previous Item", QStyle::SP_ArrowUp},
    {105, "Next Item", QStyle::SP_ArrowDown},
};

// The text size menu, largest first; the size is the stored level.
struct TextSize {
    const char* text;
    int size;
};
// A row's position only orders the menu; the second number is what gets stored and passed to the
// view.
constexpr TextSize kTextSizes[] = {
    {"Largest", 4}, {"Larger", 3}, {"Medium", 2}, {"Smaller", 1}, {"Smallest", 0}};

} // namespace

ReaderWindow::ReaderWindow(QWidget* owner, AppSettings& settings, int scaleFactor,
                           RemoteImageCache* remoteImages)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), settings_(settings) {
    setWindowTitle(QStringView(kMessageCaption).toString());
    setAccessibleName(QStringLiteral("Reader"));
    setModal(true);

    view_ = new HtmlView(this, remoteImages);
    view_->setAccessibleName(QStringLiteral("Reader page"));
    view_->setTextSize(settings_.textSize);
    // Enter in the view closes the reader just as Done does; the other ids pass through unchanged,
    // so keys and buttons look alike to the listener.
    connect(view_, &HtmlView::command, this, [this](int id) {
        if (id == HtmlView::kEnter)
            accept();
        else
            emit command(id);
    });

    toolBar_ = new QToolBar(this);
    toolBar_->setAccessibleName(QStringLiteral("Reader tool bar"));
    toolBar_->setIconSize(QSize(16 * scaleFactor, 16 * scaleFactor));
    // Action k must belong to row k of kMoves, because the lookups by command further down search
    // the table and then use the same index.
    for (std::size_t k = 0; k < moves_.size(); ++k) {
        const Move& move = kMoves[k];
        QAction* action =
            toolBar_->addAction(style()->standardIcon(move.icon), QString::fromLatin1(move.name));
        action->setData(move.command);
        connect(action, &QAction::triggered, this, [this, id = move.command] { emit command(id); });
        moves_[k] = action;
    }
    toolBar_->addSeparator();
    QAction* done = toolBar_->addAction(QStringLiteral("Done"));
    connect(done, &QAction::triggered, this, &QDialog::accept);
    // The reader is a window of its own: the main window's F1 does not reach it.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &ReaderWindow::helpRequested);

    menuBar_ = new QMenuBar(this);
    menuBar_->setAccessibleName(QStringLiteral("Reader menu bar"));
    QMenu* viewMenu = menuBar_->addMenu(QStringLiteral("View"));
    QMenu* sizeMenu = viewMenu->addMenu(QStringLiteral("Text Size"));
    textSizeGroup_ = new QActionGroup(this);
    textSizeGroup_->setExclusive(true);
    for (std::size_t k = 0; k < textSizes_.size(); ++k) {
        QAction* action = sizeMenu->addAction(QString::fromLatin1(kTextSizes[k].text));
        action->setCheckable(true);
        // A stored size outside 0 to 4 leaves every entry unchecked. Checking an entry here does
        // not emit triggered, so building the menu never calls chooseTextSize.
        action->setChecked(kTextSizes[k].size == settings_.textSize);
        textSizeGroup_->addAction(action);
        connect(action, &QAction::triggered, this,
                [this, size = kTextSizes[k].size] { chooseTextSize(size); });
        textSizes_[k] = action;
    }
    OpenMenusUpward(*menuBar_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar_);
    layout->addWidget(view_, 1);
    layout->addWidget(menuBar_);
    placeOverOwner();
    // The page needs the focus from the start, or the arrow keys and Enter would go to another
    // widget instead of the view's navigation.
    view_->setFocus();
}

// The folder goes first: the view resolves a page's stored pictures against the folder set at that
// time, so the reverse order would look in the previous channel's.
void ReaderWindow::showPage(std::u16string_view page, const std::filesystem::path& imageFolder) {
    view_->setImageFolder(imageFolder);
    view_->showPage(page);
}

// A command that is not in kMoves matches no row and changes nothing.
void ReaderWindow::setMoveAvailable(int command, bool available) {
    for (std::size_t k = 0; k < moves_.size(); ++k) {
        if (kMoves[k].command != command)
            continue;
        available_[k] = available;
        // Taken afresh from the style each time, so a move that becomes available again gets its
        // full picture back, not one derived from the greyed one.
        const QIcon icon = style()->standardIcon(kMoves[k].icon);
        // The button stays enabled; only its picture and its description say that the move is not there.
        moves_[k]->setIcon(available ? icon : QIcon(icon.pixmap(toolBar_->iconSize(), QIcon::Disabled)));
        const QString name = QString::fromLatin1(kMoves[k].name);
        moves_[k]->setToolTip(available ? name : name + QStringLiteral(" (not available)"));
        moves_[k]->setStatusTip(moves_[k]->toolTip());
    }
}

bool ReaderWindow::moveAvailable(int command) const {
    for (std::size_t k = 0; k < moves_.size(); ++k)
        if (kMoves[k].command == command)
            return available_[k];
    return false;
}

QAction* ReaderWindow::moveAction(int command) const {
    for (std::size_t k = 0; k < moves_.size(); ++k)
        if (kMoves[k].command == command)
            return moves_[k];
    return nullptr;
}

// Rewrites all four moves on each call: a bit left out of flags marks its move as unavailable
// rather than keeping its former state.
void ReaderWindow::setNavigationFlags(int flags) {
    setMoveAvailable(102, (flags & kPreviousChannel) != 0);
    setMoveAvailable(103, (flags & kNextChannel) != 0);
    setMoveAvailable(104, (flags & kPreviousItem) != 0);
    setMoveAvailable(105, (flags & kNextItem) != 0);
}

// Updates the setting and the page shown together; the menu's levels, 0 to 4, fit the narrower
// stored type.
void ReaderWindow::chooseTextSize(int size) {
    settings_.textSize = static_cast<std::uint8_t>(size);
    view_->setTextSize(size);
}

void ReaderWindow::placeOverOwner() {
    // The owner may be a widget nested inside a window, so the geometry comes from its top-level
    // window. Without an owner the dialog keeps its default placement.
    if (QWidget* owner = parentWidget()) {
        setGeometry(owner->window()->geometry());
    }
}

} // namespace fv
