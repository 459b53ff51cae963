/*
 * Builds a menu bar from the tables of soft keys and turns every chosen item into one signal with
 * its command. The constructor fills two maps, from commands to actions and from soft keys to
 * popups, through which other code finds items to mark or disable. The normal bar also cuts the
 * refresh picture into frames, which a timer shows in turn on its last button.
 */
#include "SoftKeyBar.h"

#include "ui/common/Commands.h"
#include "ui/common/StringTable.h"
#include "view/BottomBarMenus.h"

#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QSvgRenderer>
#include <QTimerEvent>

namespace fv::ui {
namespace {

constexpr int kAnimationFrames = 15;
constexpr int kAnimationPeriodMs = 250;

// Menu-bar buttons draw their pictures at the side of the refresh button's frames.
class SoftKeyStyle : public QProxyStyle {
  public:
    explicit SoftKeyStyle(int iconSize) : iconSize_(iconSize) {}
    // Only the small icon size is replaced; the other metrics come from the base style.
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_SmallIconSize)
            return iconSize_;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

  private:
    int iconSize_;
};

std::vector<QPixmap> RefreshFrames(int side) {
    QSvgRenderer strip(QStringLiteral(":/res/refresh.svg"));
    // The frames lie side by side: with side 16 the strip is 240 by 16 pixels and frame 2 starts
    // at x 32.
    QPixmap whole(side * kAnimationFrames, side);
    // A new QPixmap has undefined contents, so it is cleared before the picture is drawn over it.
    whole.fill(Qt::transparent);
    {
        // The inner scope ends the painting before the pixmap is copied from.
        QPainter painter(&whole);
        strip.render(&painter);
    }
    std::vector<QPixmap> frames;
    for (int k = 0; k < kAnimationFrames; ++k)
        frames.push_back(whole.copy(k * side, 0, side, side));
    return frames;
}

} // namespace

SoftKeyBar::SoftKeyBar(Kind kind, int iconSize, QWidget* parent) : QMenuBar(parent), kind_(kind) {
    auto* style = new SoftKeyStyle(iconSize);
    // setStyle does not take ownership; as a child of the bar the style is deleted with it.
    style->setParent(this);
    setStyle(style);
    // Keeps the bar inside the window on platforms that would move it to the system's menu bar.
    setNativeMenuBar(false);
    setAccessibleName(QStringLiteral("Soft keys"));
    for (const SoftKey& key : kind == Kind::Normal ? NormalBar() : ManageChannelsBar()) {
        if (key.command == 0) {
            addSeparator();
        } else if (key.popup.empty()) {
            addCommand(addAction(text(key.label)), key.command);
        } else {
            QMenu* menu = addMenu(text(key.label));
            // The key of a popup goes into popups_ only, so action(ViewMenu) is null while
            // popup(ViewMenu) finds the menu.
            popups_[key.command] = menu;
            addEntries(menu, key.popup);
        }
    }
    if (kind == Kind::Normal) {
        frames_ = RefreshFrames(iconSize);
        refreshButton_ = addCommand(addAction(text(Text::RefreshAllTip)), command::RefreshButton);
        refreshButton_->setToolTip(text(Text::RefreshAllTip));
        showFrame();
    } else {
        addCommand(addAction(text(Text::OkButton)), command::LeaveManageChannels);
    }
    OpenMenusUpward(*this);
}

QAction* SoftKeyBar::addCommand(QAction* action, std::uint16_t command) {
    // A command used twice in one bar would still be emitted by both items, but action() would
    // find just the later one.
    actions_[command] = action;
    connect(action, &QAction::triggered, this, [this, command] { emit commandTriggered(command); });
    return action;
}

void SoftKeyBar::addEntries(QMenu* menu, const std::vector<MenuEntry>& entries) {
    for (const MenuEntry& entry : entries) {
        if (entry.label == nullptr) {
            menu->addSeparator();
        } else if (!entry.submenu.empty()) {
            // Submenus are filled by recursion and may nest to any depth; their own entry gets no
            // command and emits nothing.
            addEntries(menu->addMenu(QString::fromUtf8(entry.label)), entry.submenu);
        } else {
            QAction* action = addCommand(menu->addAction(QString::fromUtf8(entry.label)), entry.command);
            action->setCheckable(CarriesMark(entry.command));
        }
    }
}

QAction* SoftKeyBar::action(std::uint16_t command) const {
    const auto found = actions_.find(command);
    return found != actions_.end() ? found->second : nullptr;
}

QMenu* SoftKeyBar::popup(std::uint16_t softKey) const {
    const auto found = popups_.find(softKey);
    return found != popups_.end() ? found->second : nullptr;
}

void SoftKeyBar::startAnimation() {
    // Starting a running timer again would begin its period anew and hold back the next frame, so
    // a repeated call changes nothing.
    if (refreshButton_ != nullptr && !animation_.isActive())
        animation_.start(kAnimationPeriodMs, this);
}

void SoftKeyBar::stopAnimation() {
    animation_.stop();
}

void SoftKeyBar::timerEvent(QTimerEvent* event) {
    // QMenuBar may run timers of its own, whose events have to reach it.
    if (event->timerId() != animation_.timerId()) {
        QMenuBar::timerEvent(event);
        return;
    }
    // Frame 14 is followed by frame 0; a full turn takes 15 times 250 ms, or 3.75 seconds.
    frame_ = (frame_ + 1) % kAnimationFrames;
    showFrame();
}

void SoftKeyBar::showFrame() {
    if (refreshButton_ != nullptr && !frames_.empty())
        refreshButton_->setIcon(QIcon(frames_[static_cast<std::size_t>(frame_)]));
}

} // namespace fv::ui
