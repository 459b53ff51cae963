/*
 * Keeps a column of plugin widgets in step with the registry. A timer calls reloadItems, which
 * compares the enabled subkeys with items_ and calls load or unload for the differences; the
 * constructor loads nothing itself, so items appear with the first tick or a direct call. A
 * successful load and each unload end in itemChanged, which sizes the items anew, rebuilds the
 * tray menu and repaints. An entry enters items_ only once its window exists, so the loops over it
 * use the window without a null test.
 */
#include "TodayHost.h"

#include "process/InstalledPrograms.h"
#include "registry/Registry.h"
#include "text/CodePages.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <cstdio>

namespace fv::today {
namespace {

constexpr std::u16string_view kItemsKey = u"Software\\Microsoft\\Today\\Items";
constexpr int kRegistryWatchMs = 3000;
constexpr int kActionKey = 13;

// A count of 0 or less gives the plain picture. 1000 is written "999+", and texts of three or more
// characters get the smaller font to fit the badge's 44 pixels.
QIcon BadgeIcon(int count) {
    QPixmap picture(64, 64);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    QSvgRenderer(QStringLiteral(":/todayhost/feedVolta.svg")).render(&painter, QRectF(0, 0, 64, 64));
    if (count > 0) {
        const QString text = count > 999 ? QStringLiteral("999+") : QString::number(count);
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(text.size() > 2 ? 20 : 26);
        painter.setFont(font);
        const QRect badge(64 - 44, 64 - 30, 44, 30);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(200, 30, 30));
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(badge, 12, 12);
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignCenter, text);
    }
    // The painter has to let go of the pixmap before the icon is made from it.
    painter.end();
    return QIcon(picture);
}

} // namespace

TodayHost::TodayHost(int width) : layout_(new QVBoxLayout(this)) {
    setWindowTitle(QStringLiteral("Today"));
    setWindowIcon(BadgeIcon(0));
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(1);
    // The stretch stays the last layout entry and takes spare height; load inserts each window
    // just before it.
    layout_->addStretch(1);
    setFixedWidth(width);
    connect(&registryWatch_, &QTimer::timeout, this, [this] { reloadItems(); });
    registryWatch_.start(kRegistryWatchMs);
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_ = new QSystemTrayIcon(BadgeIcon(0), this);
        // QSystemTrayIcon does not take ownership of its context menu, so the host holds it.
        trayMenu_ = std::make_unique<QMenu>();
        tray_->setContextMenu(trayMenu_.get());
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger) {
                show();
                raise();
                activateWindow();
            }
        });
        tray_->show();
    }
}

TodayHost::~TodayHost() {
    // This runs in the destructor's body because unload calls itemChanged, which still needs the
    // tray menu and the layout.
    while (!items_.empty())
        unload(items_.begin()->first);
}

void TodayHost::reloadItems() {
    std::map<QString, QString> wanted;
    for (const std::u16string& name : SubkeyNames(RegistryRoot::LocalMachine, kItemsKey)) {
        std::uint32_t enabled = 0;
        std::u16string library;
        const std::u16string key = std::u16string(kItemsKey) + u"\\" + name;
        if (GetDword(RegistryRoot::LocalMachine, key, u"Enabled", enabled) && enabled == 1 &&
            GetString(RegistryRoot::LocalMachine, key, u"DLL", library))
            wanted[QString::fromStdU16String(name)] = QString::fromStdU16String(library);
    }
    for (auto it = items_.begin(); it != items_.end();) {
        // The iterator steps on before unload erases the entry, and the name is copied because its
        // key goes too.
        const QString name = (it++)->first;
        if (!wanted.contains(name))
            unload(name);
    }
    // An item that failed to load is not in items_, so the next tick tries it again.
    for (const auto& [name, library] : wanted)
        if (!items_.contains(name))
            load(name, library);
}

void TodayHost::load(const QString& name, const QString& library) {
    // The registry names the library the device's way; only the system's own items are loaded.
    const auto file = HostProgram(library.toStdU16String());
    if (!file) {
        std::fprintf(stderr, "feedVoltaTodayHost: item %s: %s is not an installed Today item\n", qPrintable(name),
                     qPrintable(library));
        return;
    }
    LoadedItem item;
    item.loader = std::make_unique<QPluginLoader>(QString::fromStdString(file->string()));
    // instance() loads the library and gives null on failure; the cast passes null on, so one test
    // covers both a failed load and a plugin of another kind.
    auto* factory = qobject_cast<TodayItemFactory*>(item.loader->instance());
    if (factory == nullptr) {
        std::fprintf(stderr, "feedVoltaTodayHost: item %s: %s\n", qPrintable(name),
                     qPrintable(item.loader->errorString()));
        return;
    }
    item.record.name = name;
    item.record.enabled = true;
    item.window = factory->initializeCustomItem(item.record, this, *this);
    if (item.window == nullptr) {
        item.loader->unload();
        return;
    }
    layout_->insertWidget(layout_->count() - 1, item.window);
    item.window->show();
    items_.emplace(name, std::move(item));
    itemChanged();
}

void TodayHost::unload(const QString& name) {
    auto found = items_.find(name);
    if (found == items_.end())
        return;
    // The window goes first, since the code of its destructor lies in the library unloaded next.
    delete found->second.window;
    // The item's factory goes with the library: it may give back what the item took over.
    found->second.loader->unload();
    // name may refer to the key erased here, as it does when the destructor calls, so it must not
    // be used afterwards.
    items_.erase(found);
    itemChanged();
}

void TodayHost::layOut() {
    int height = 0;
    for (auto& [name, item] : items_) {
        // The record goes to the item before its height is read.
        item.window->queryRefresh(item.record);
        item.window->setFixedHeight(item.record.height);
        height += item.record.height + layout_->spacing();
    }
    // Two items of 40 and 60 give 102, as the spacing of 1 is counted after each; an empty strip
    // gets 20.
    setFixedHeight(std::max(height, 20));
}

void TodayHost::itemChanged() {
    layOut();
    updateTray();
    update();
}

void TodayHost::updateTray() {
    if (tray_ == nullptr)
        return;
    // The badge shows the highest count, not the sum: 3 and 5 give 5. With no items -1 remains,
    // which draws no badge.
    int count = -1;
    QStringList lines;
    // Clearing deletes the actions the menu owns, such as the separators and "Quit"; those added
    // with addActions still belong to their owners.
    trayMenu_->clear();
    for (auto& [name, item] : items_) {
        count = std::max(count, item.window->badgeCount());
        lines += item.window->lines();
        trayMenu_->addActions(item.window->menuActions());
        trayMenu_->addSeparator();
    }
    trayMenu_->addAction(QStringLiteral("Show Today"), this, [this] {
        show();
        raise();
    });
    trayMenu_->addAction(QStringLiteral("Quit"), qApp, &QApplication::quit);
    tray_->setIcon(BadgeIcon(count));
    tray_->setToolTip(lines.isEmpty() ? QStringLiteral("Today") : lines.join(QLatin1Char('\n')));
}

void TodayHost::drawBackground(QPainter& painter, const QRect& rect, const QWidget& item) const {
    // The strip's gradient runs over the whole host, so the items sit on one background.
    const QPoint offset = item.mapTo(this, QPoint(0, 0));
    // In the item's own coordinates the host's top lies at -offset.y(): for an item 50 down in a
    // host 200 high, the gradient runs from -50 to 150.
    QLinearGradient gradient(QPointF(0, -offset.y()), QPointF(0, height() - offset.y()));
    gradient.setColorAt(0, QColor(236, 242, 252));
    gradient.setColorAt(1, QColor(200, 214, 240));
    painter.fillRect(rect, gradient);
}

QColor TodayHost::textColor() const {
    return QColor(0, 0, 0);
}

void TodayHost::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawBackground(painter, rect(), *this);
}

void TodayHost::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A sole item gets the key even without the focus; with several and none focused, the
        // event goes on to QWidget.
        for (auto& [name, item] : items_)
            if (item.window->hasFocus() || items_.size() == 1) {
                item.window->actionKey(kActionKey);
                return;
            }
    }
    QWidget::keyReleaseEvent(event);
}

} // namespace fv::today
