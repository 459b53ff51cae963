/*
 * Keeps one desktop notification in step with what was last asked for, as a small state machine
 * over asynchronous D-Bus calls. show() and close() record the wish; advance() compares it with
 * what the service has confirmed and starts at most one step: connect, ask for capabilities,
 * Notify or CloseNotification. Each answer clears the busy flag, is stored and leads back to
 * advance(), or to giveUp() on failure. Requests made meanwhile are not queued: the latest texts
 * win. settle() emits finished() once nothing is left to do.
 */
#include "DesktopNotifier.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QPointer>
#include <QVariantMap>
#include <atomic>
#include <thread>

namespace fv::desktop {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// How long a call may go unanswered before the notification counts as not shown.
constexpr int kCallTimeoutMs = 5000;
const QString kApplication = QStringLiteral("feedVolta");
const QString kDefaultAction = QStringLiteral("default");

QString SessionBusAddress() {
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty())
        return address;
    // The bus systemd keeps for the user's session; without it there is none (no X11 autolaunch).
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString socket = runtime + QStringLiteral("/bus");
    if (!runtime.isEmpty() && QFileInfo::exists(socket))
        return QStringLiteral("unix:path=") + socket;
    return {};
}

// Qt keeps connections by name for the whole process, so each notifier takes a number of its own;
// under a shared name, one destructor would drop the connection another still uses.
QString NextConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("feedVolta desktop notifications %1").arg(++counter);
}

} // namespace

DesktopNotifier::DesktopNotifier(QString address, QObject* parent)
    : QObject(parent), address_(address.isEmpty() ? SessionBusAddress() : std::move(address)),
      connectionName_(NextConnectionName()) {}

DesktopNotifier::~DesktopNotifier() {
    // A connection still being made is given up by its thread.
    if (bus_)
        QDBusConnection::disconnectFromBus(connectionName_);
}

void DesktopNotifier::show(const QString& summary, const QString& body) {
    summary_ = summary;
    body_ = body;
    wanted_ = true;
    ++generation_;
    announced_ = true;
    advance();
}

void DesktopNotifier::close() {
    wanted_ = false;
    advance();
}

bool DesktopNotifier::pending() const {
    return wanted_ || id_ != 0 || connecting_ || calling_;
}

void DesktopNotifier::advance() {
    if (connecting_ || calling_)
        return; // the answer comes back here
    if (wanted_ && shownGeneration_ != generation_) {
        if (!bus_) {
            connectToBus();
        } else if (!markup_) {
            call(QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities")),
                 &DesktopNotifier::capabilitiesAnswered);
        } else {
            // markup_ being set says only that the service has answered; its value decides whether
            // the body is escaped, so that a less-than sign in plain text is not read as the start
            // of a tag.
            QDBusMessage notify = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
            const QString body = *markup_ ? body_.toHtmlEscaped() : body_;
            const QVariantMap hints{{QStringLiteral("desktop-entry"), kApplication}};
            // id_ makes the service replace that notification, and 0 asks for a new one; it has to
            // stay an unsigned 32-bit value to match the call's signature. The -1 leaves the
            // expiry to the service.
            notify << kApplication << id_ << kApplication << summary_ << body
                   << QStringList{kDefaultAction, QStringLiteral("Open")} << hints << -1;
            // show() may raise generation_ while the call is under way. If text 2 arrives while
            // text 1 is being sent, the answer sets shownGeneration_ to 1, which differs from 2,
            // so advance() sends text 2 as a replacement.
            sendingGeneration_ = generation_;
            call(notify, &DesktopNotifier::notifyAnswered);
        }
        return;
    }
    if (!wanted_ && id_ != 0) {
        QDBusMessage close = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
        close << id_;
        call(close, &DesktopNotifier::closeAnswered);
        return;
    }
    settle();
}

void DesktopNotifier::connectToBus() {
    if (address_.isEmpty()) {
        giveUp();
        return;
    }
    connecting_ = true;
    // Making the connection waits for the bus to answer: on a thread of its own, so that a bus that does
    // not answer holds up nothing but that thread.
    QPointer<DesktopNotifier> self(this);
    std::thread([self, address = address_, name = connectionName_] {
        const bool success = QDBusConnection::connectToBus(address, name).isConnected();
        // Posted to the application object, since the notifier may be gone by then; self is tested
        // there, in the application's thread, and not in the worker.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, name, success] {
                if (self)
                    self->connected(success);
                else
                    QDBusConnection::disconnectFromBus(name);
            },
            Qt::QueuedConnection);
    }).detach();
}

void DesktopNotifier::connected(bool success) {
    connecting_ = false;
    // A failed connection has to leave Qt's list, since a retry uses the same name and would be
    // handed this one again.
    if (!success) {
        // The next notification tries again: the bus may have come meanwhile.
        QDBusConnection::disconnectFromBus(connectionName_);
        giveUp();
        return;
    }
    bus_ = QDBusConnection(connectionName_);
    bus_->connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(notificationClosed(uint,uint)));
    bus_->connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(actionInvoked(uint,QString)));
    advance();
}

void DesktopNotifier::call(const QDBusMessage& message,
                           void (DesktopNotifier::*answered)(const QDBusMessage& reply)) {
    calling_ = true;
    auto* watcher = new QDBusPendingCallWatcher(bus_->asyncCall(message, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, answered](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        // Cleared before the handler runs, because the handler's advance() would return at once
        // while it is set.
        calling_ = false;
        (this->*answered)(done->reply());
    });
}

void DesktopNotifier::capabilitiesAnswered(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        giveUp();
        return;
    }
    markup_ = reply.arguments().constFirst().toStringList().contains(QStringLiteral("body-markup"));
    advance();
}

void DesktopNotifier::notifyAnswered(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        // Whatever was shown before may stay; it is no longer ours to answer.
        id_ = 0;
        giveUp();
        return;
    }
    id_ = reply.arguments().constFirst().toUInt();
    shownGeneration_ = sendingGeneration_;
    advance();
}

void DesktopNotifier::closeAnswered(const QDBusMessage&) {
    // Closed, or closed already: either way nothing of it is left to wait for.
    id_ = 0;
    advance();
}

void DesktopNotifier::notificationClosed(uint id, uint) {
    // The service's signals may concern other programs' notifications too, and 0 must not match an
    // id_ that stands for none.
    if (id == 0 || id != id_)
        return;
    id_ = 0;
    wanted_ = false;
    advance();
}

void DesktopNotifier::actionInvoked(uint id, const QString& action) {
    if (id == 0 || id != id_ || action != kDefaultAction)
        return;
    // Cleared before the signal, so that a slot that calls show() has its new wish kept.
    wanted_ = false;
    emit activated();
    advance();
}

// Called with no connection or call under way, so settle() can emit at once. With an empty address
// that happens inside show(): finished() then arrives before show() returns.
void DesktopNotifier::giveUp() {
    wanted_ = false;
    shownGeneration_ = generation_;
    settle();
}

void DesktopNotifier::settle() {
    if (announced_ && !pending()) {
        // Reset before the signal, so that a show() from a slot starts a new round with its own
        // finished().
        announced_ = false;
        emit finished();
    }
}

} // namespace fv::desktop
