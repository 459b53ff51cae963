#pragma once

// What the Today host and a Today item (a plug-in) agree on. The host lists its items in the registry
// (HKEY_LOCAL_MACHINE "Software\Microsoft\Today\Items\<name>", values "DLL" and "Enabled"), loads each
// enabled item's library and asks its factory for the item's window.

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <QtPlugin>
#include <functional>

class QAction;
class QPainter;

namespace fv::today {

// The host's record of one item; the item sets the height it wants.
struct TodayItemRecord {
    QString name;
    bool enabled = false;
    int height = 0;
};

// What the host does for its items.
class TodayHostServices {
  public:
    virtual ~TodayHostServices() = default;
    // Draws the strip's background behind the item's rectangle (in the item's coordinates).
    virtual void drawBackground(QPainter& painter, const QRect& rect, const QWidget& item) const = 0;
    // The colour of text on that background.
    virtual QColor textColor() const = 0;
    // The item's lines, height or count changed: the host asks again (height, tray).
    virtual void itemChanged() = 0;
};

// The window of one item inside the host's strip.
class TodayItem : public QWidget {
  public:
    using QWidget::QWidget;
    // The host asks whether the item must be laid out again: true with the height in the record when it
    // is new or changed.
    virtual bool queryRefresh(TodayItemRecord& record) = 0;
    // The action key (Return) while the item is selected; true when the item took it.
    virtual bool actionKey(int key) = 0;
    // For the tray: the item's lines as text, a count to show on the icon (-1 for none), its menu.
    virtual QStringList lines() const = 0;
    virtual int badgeCount() const = 0;
    virtual QList<QAction*> menuActions() = 0;
};

// The one object a Today item's library exports. It lives as long as the library is loaded: made when
// the host loads it, destroyed when the host unloads it.
class TodayItemFactory {
  public:
    virtual ~TodayItemFactory() = default;
    // The item's window for the record, a child of host; none when the record says it is not enabled.
    virtual TodayItem* initializeCustomItem(TodayItemRecord& record, QWidget* host, TodayHostServices& services) = 0;
};

} // namespace fv::today

#define FV_TODAY_ITEM_FACTORY_IID "org.lumvaleworks.feedVolta.TodayItemFactory/1"
Q_DECLARE_INTERFACE(fv::today::TodayItemFactory, FV_TODAY_ITEM_FACTORY_IID)
