#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

class QDBusMessage;
class QDBusPendingCallWatcher;

namespace fv::desktop {

// One notification at a time on the desktop, through its notification service
// (org.freedesktop.Notifications on the session bus): a new one replaces the one still shown. Every step
// is asynchronous with a time limit, the connection to the bus included, so that without a session bus,
// without a notification service or with one that does not answer nothing fails and nothing waits: the
// notification is simply not shown.
class DesktopNotifier : public QObject {
    Q_OBJECT
  public:
    // The bus at address, or the user's session bus when address is empty: DBUS_SESSION_BUS_ADDRESS, or
    // the bus socket of XDG_RUNTIME_DIR. A bus is never started for the asking.
    explicit DesktopNotifier(QString address = {}, QObject* parent = nullptr);
    ~DesktopNotifier() override;
    DesktopNotifier(const DesktopNotifier&) = delete;
    DesktopNotifier& operator=(const DesktopNotifier&) = delete;

    // Shows summary and body, both plain text; the notification's default action is activated().
    void show(const QString& summary, const QString& body);
    // Takes the notification off the desktop.
    void close();
    // From show() until finished().
    bool pending() const;

  signals:
    // The user chose the notification (its default action); it is then taken off the desktop.
    void activated();
    // The notification is gone (closed, expired, dismissed or chosen) or could not be shown.
    void finished();

  private slots:
    void notificationClosed(uint id, uint reason);
    void actionInvoked(uint id, const QString& action);

  private:
    // Takes the next step towards what is wanted, unless a step is on its way.
    void advance();
    void connectToBus();
    void connected(bool success);
    // Sends a call; answered(reply) follows on the window's thread, an error or no answer in time included.
    void call(const QDBusMessage& message, void (DesktopNotifier::*answered)(const QDBusMessage& reply));
    void capabilitiesAnswered(const QDBusMessage& reply);
    void notifyAnswered(const QDBusMessage& reply);
    void closeAnswered(const QDBusMessage& reply);
    // Nothing more can be shown on this bus: what is wanted is dropped.
    void giveUp();
    // Emits finished() once nothing is pending any more.
    void settle();

    QString address_;
    QString connectionName_;
    std::optional<QDBusConnection> bus_;
    bool connecting_ = false;
    bool calling_ = false;
    std::optional<bool> markup_; // whether the service reads the body as markup
    QString summary_;
    QString body_;
    bool wanted_ = false;             // a notification should be on the desktop
    std::uint64_t generation_ = 0;    // of the texts; each show() makes new ones
    std::uint64_t shownGeneration_ = 0;
    std::uint64_t sendingGeneration_ = 0;
    std::uint32_t id_ = 0; // the service's number of the notification on the desktop, 0 for none
    bool announced_ = false; // pending() was true since the last finished()
};

} // namespace fv::desktop
