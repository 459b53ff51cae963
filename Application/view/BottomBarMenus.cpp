/*
 * Repositions a bar's menus through an event filter that acts on their show events. The filter is
 * installed on each menu and submenu found at the time of the call, and it works out the position
 * anew at each showing, from where the bar and its window are then.
 */
#include "BottomBarMenus.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>

namespace fv {
namespace {

// Moves each menu of the bar as it is shown, before it reaches the screen.
class UpwardPlacement : public QObject {
  public:
    explicit UpwardPlacement(QMenuBar& bar) : QObject(&bar), bar_(bar) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* menu = qobject_cast<QMenu*>(watched))
                place(*menu);
        }
        // The event is passed on, so the menu still handles its own showing.
        return false;
    }

  private:
    void place(QMenu& menu) const {
        const QWidget* window = bar_.window();
        const QRect screen(window->mapToGlobal(QPoint(0, 0)), window->size());
        const int barTop = bar_.mapToGlobal(QPoint(0, 0)).y();
        const QSize size = menu.size();
        QPoint position = menu.pos();
        const bool fromBar = bar_.actions().contains(menu.menuAction());
        // With the bar's top at 300, a menu 120 high goes to 180.
        if (fromBar || position.y() + size.height() > barTop)
            position.setY(barTop - size.height());
        // A submenu that would leave the window on the right opens on its menu's left instead.
        if (!fromBar && position.x() + size.width() > screen.right() + 1) {
            if (const auto* parentMenu = qobject_cast<const QMenu*>(menu.parentWidget()))
                position.setX(parentMenu->pos().x() - size.width());
        }
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires; a menu wider than the window starts at its left edge.
        position.setX(std::clamp(position.x(), screen.left(),
                                 std::max(screen.left(), screen.right() + 1 - size.width())));
        position.setY(std::max(position.y(), screen.top()));
        menu.move(position);
    }

    QMenuBar& bar_;
};

void Watch(QMenu& menu, UpwardPlacement& placement) {
    menu.installEventFilter(&placement);
    for (QAction* action : menu.actions()) {
        if (QMenu* submenu = action->menu())
            Watch(*submenu, placement);
    }
}

} // namespace

void OpenMenusUpward(QMenuBar& bar) {
    // The bar owns the filter as its parent, so it needs no delete here.
    auto* placement = new UpwardPlacement(bar);
    for (QAction* action : bar.actions()) {
        if (QMenu* menu = action->menu())
            Watch(*menu, *placement);
    }
}

} // namespace fv
