#pragma once

#include "TodayItemInterface.h"

#include <QPluginLoader>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <map>
#include <memory>

class QVBoxLayout;
class QMenu;

namespace fv::today {

// The Today screen: a strip of the enabled Today items of the registry, one below the other, each as
// high as it asks to be. The action key goes to the item that has the focus. Where the desktop has a
// tray, a tray icon shows the items' count and lines and offers their menus.
class TodayHost : public QWidget, public TodayHostServices {
  public:
    explicit TodayHost(int width);
    ~TodayHost() override;

    // Loads the items that are enabled and unloads those that are not any more.
    void reloadItems();

    void drawBackground(QPainter& painter, const QRect& rect, const QWidget& item) const override;
    QColor textColor() const override;
    void itemChanged() override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

  private:
    struct LoadedItem {
        std::unique_ptr<QPluginLoader> loader;
        TodayItem* window = nullptr;
        TodayItemRecord record;
    };
    void load(const QString& name, const QString& library);
    void unload(const QString& name);
    void layOut();
    void updateTray();

    QVBoxLayout* layout_;
    std::map<QString, LoadedItem> items_;
    QTimer registryWatch_;
    QSystemTrayIcon* tray_ = nullptr;
    std::unique_ptr<QMenu> trayMenu_;
};

} // namespace fv::today
