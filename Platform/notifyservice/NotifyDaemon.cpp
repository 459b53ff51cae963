/*
 * Runs the notification service of a device root on Qt's event loop. start takes the lock, opens
 * the socket, sets up the watches, and then runs what is due and sets the timer. A timeout, a
 * request on the socket and waking from sleep all lead to runDue followed by arm, which sets the
 * single-shot timer for the next round. Network and serial device events go to raise instead,
 * which runs the programs waiting for them and leaves the timer as it is.
 */
#include "NotifyDaemon.h"

#include "DeviceRoot.h"
#include "connection/PowerSupply.h"
#include "notify/NotificationService.h"
#include "qtipc/LineRequestServer.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QSocketNotifier>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/netlink.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fv::notify {
namespace {

// However far the next time is, the database is looked at again after this: a clock that jumped or a
// machine that slept (the timer does not count sleep) lets no time wait long.
constexpr std::int64_t kLongestWaitMs = 60'000;
constexpr qint64 kMaxRequestLength = 256;
// NetworkManager's NM_STATE_CONNECTED_GLOBAL: the machine reaches the internet.
constexpr uint kNetworkConnected = 70;

void Log(const std::string& line) {
    std::fprintf(stderr, "feedVoltaNotify: %s\n", line.c_str());
    std::fflush(stderr);
}

// A kernel device event of a serial device being added: "add@/devices/.../tty/ttyUSB0" followed by
// KEY=VALUE fields, each ending in a zero byte.
bool IsSerialDeviceAdded(const char* message, std::size_t length) {
    // These views point into the caller's buffer, so nothing is copied and they must not outlive
    // the message.
    std::string_view action;
    std::string_view subsystem;
    std::string_view device;
    std::size_t at = 0;
    bool header = true;
    while (at < length) {
        // strnlen keeps the last field inside the message even when no zero byte ends it; the step
        // past the zero byte then takes at beyond length and ends the loop.
        const std::string_view field(message + at, strnlen(message + at, length - at));
        at += field.size() + 1;
        // The first string is the summary with the "@" and not a KEY=VALUE field, so it is
        // skipped.
        if (header) {
            header = false;
            continue;
        }
        if (field.starts_with("ACTION="))
            action = field.substr(7);
        else if (field.starts_with("SUBSYSTEM="))
            subsystem = field.substr(10);
        else if (field.starts_with("DEVNAME="))
            device = field.substr(8);
    }
    // Only the last part of the name counts, so "/dev/ttyUSB0" and "ttyUSB0" are treated alike.
    const std::size_t slash = device.rfind('/');
    if (slash != std::string_view::npos)
        device = device.substr(slash + 1);
    // Plugging in one adapter brings events from several subsystems; asking for tty picks the one
    // that names the serial port. Built-in ports such as ttyS0 do not match.
    return action == "add" && subsystem == "tty" && (device.starts_with("ttyUSB") || device.starts_with("ttyACM"));
}

} // namespace

NotifyDaemon::NotifyDaemon(std::int64_t clockOffsetSeconds) : clockOffsetSeconds_(clockOffsetSeconds) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        runDue();
        arm();
    });
}

NotifyDaemon::~NotifyDaemon() {
    if (ueventDescriptor_ >= 0)
        close(ueventDescriptor_);
    // Closing the descriptor gives up the lock, and the next service can start; the lock file
    // itself stays.
    if (lockDescriptor_ >= 0)
        close(lockDescriptor_);
}

bool NotifyDaemon::start() {
    std::error_code error;
    std::filesystem::create_directories(DeviceRoot(), error);
    const std::filesystem::path lockFile = DeviceRoot() / "notify.lock";
    // O_CLOEXEC matters for the lock: flock belongs to the open file, so a started program that
    // inherited the descriptor would keep the lock after the service has ended. O_NOFOLLOW refuses
    // a link in place of the lock file.
    lockDescriptor_ = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // LOCK_NB makes a second service give up at once instead of waiting for the first to end.
    if (lockDescriptor_ < 0 || flock(lockDescriptor_, LOCK_EX | LOCK_NB) != 0) {
        Log("another notification service runs for " + DeviceRoot().string());
        return false;
    }

    // With the service lock held, a socket found here is a dead service's.
    server_ = new LineRequestServer(kMaxRequestLength, [this](const QByteArray&) {
        // Whatever the request, the database is looked at again, once the asking program has its answer.
        QTimer::singleShot(0, this, [this] {
            runDue();
            arm();
        });
        return QByteArray("0");
    }, this);
    if (!server_->listen(NotificationServiceSocket())) {
        Log(server_->error().toStdString());
        return false;
    }

    Log("serving " + DeviceRoot().string() +
        (clockOffsetSeconds_ != 0 ? " with the clock moved by " + std::to_string(clockOffsetSeconds_) + " s" : ""));
    // None of the three watches can make start fail: without a system bus or device events, time
    // notifications and requests are still served.
    watchNetworkManager();
    watchSleep();
    watchSerialDevices();
    runDue();
    arm();
    return true;
}

FileTime NotifyDaemon::now() const {
    FileTime current = 0;
    // Local time, because the start times of notifications are local times too.
    SystemTimeToFileTime(GetLocalTime(), current);
    const std::int64_t moved = static_cast<std::int64_t>(current) +
                               clockOffsetSeconds_ * static_cast<std::int64_t>(kFileTimePerSecond);
    // A large negative offset stops at 0 instead of going below it.
    return static_cast<FileTime>(std::max<std::int64_t>(moved, 0));
}

void NotifyDaemon::runDue() {
    for (const NotificationRun& run : RunDueTimeNotifications(now()))
        Log(DescribeRun(run));
}

void NotifyDaemon::arm() {
    // At least once a minute: a laptop on its mains adapter counts as cradled.
    if (KeepCradledWithMainsPower())
        Log(std::string("cradled: ") + (MainsPowerOnline().value_or(false) ? "on mains power" : "on battery"));
    // The wait is worked out anew from the database at each call, and starting a running timer
    // replaces its earlier wait, so arm may be called at any moment.
    std::int64_t waitMs = kLongestWaitMs;
    if (const auto next = NextNotificationTime()) {
        const FileTime current = now();
        // A time already reached is handled first, so the difference is never negative. The
        // division rounds up: a gap of a single file time unit waits 1 ms, not 0, as a timer that
        // fired too early would find nothing due.
        waitMs = *next <= current ? 0
                                  : static_cast<std::int64_t>((*next - current + kFileTimePerMillisecond - 1) /
                                                              kFileTimePerMillisecond);
        // A notification five minutes away still waits only 60000 ms, after which the timeout arms
        // again. The limit also keeps the value within the int the timer takes.
        waitMs = std::min(waitMs, kLongestWaitMs);
    }
    timer_.start(static_cast<int>(waitMs));
}

void NotifyDaemon::raise(std::uint32_t event, const char* why) {
    Log(std::string("event ") + why);
    for (const NotificationRun& run : RunEventNotifications(event))
        Log(DescribeRun(run));
}

void NotifyDaemon::watchNetworkManager() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        Log("no system bus: network connections are not seen (feedVoltaNotify raise network-connected)");
        return;
    }
    const QString service = QStringLiteral("org.freedesktop.NetworkManager");
    const QString path = QStringLiteral("/org/freedesktop/NetworkManager");
    QDBusInterface manager(service, path, service, bus);
    // The state at the start is only noted, not raised: a machine already connected triggers
    // nothing until it loses the connection and gets it back. When the state cannot be read,
    // networkState_ stays empty and counts as not connected.
    const QVariant state = manager.isValid() ? manager.property("State") : QVariant();
    if (state.isValid())
        networkState_ = state.toUInt();
    // The slot is found by its name and parameter type at run time, so renaming
    // networkStateChanged or changing its uint still compiles but ends the notifications.
    bus.connect(service, path, service, QStringLiteral("StateChanged"), this, SLOT(networkStateChanged(uint)));
}

void NotifyDaemon::networkStateChanged(uint state) {
    // Only the step up to the limit raises the event: 50 to 70 does, a repeated 70 does not, and
    // 70, 60, 70 raises it once more.
    const bool wasConnected = networkState_ && *networkState_ >= kNetworkConnected;
    networkState_ = state;
    if (state >= kNetworkConnected && !wasConnected)
        raise(kEventNetworkConnected, "network connected");
}

void NotifyDaemon::watchSleep() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected())
        bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                    QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                    SLOT(preparingForSleep(bool)));
}

void NotifyDaemon::preparingForSleep(bool sleeping) {
    // The signal comes twice, with true before the machine sleeps and with false after it wakes;
    // only the second has work to do.
    if (sleeping)
        return;
    // Awake again: what fell due meanwhile runs now.
    runDue();
    arm();
}

void NotifyDaemon::watchSerialDevices() {
    // The socket must not block: readDeviceEvents reads until nothing is left, and a blocking read
    // there would stop the event loop, timer included.
    ueventDescriptor_ = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = 1; // the kernel's own device events
    if (ueventDescriptor_ < 0 || bind(ueventDescriptor_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        Log("device events cannot be read: serial devices are not seen (feedVoltaNotify raise serial-device)");
        if (ueventDescriptor_ >= 0)
            close(ueventDescriptor_);
        // Back to -1, so that the destructor does not close the descriptor a second time.
        ueventDescriptor_ = -1;
        return;
    }
    ueventNotifier_ = new QSocketNotifier(ueventDescriptor_, QSocketNotifier::Read, this);
    connect(ueventNotifier_, &QSocketNotifier::activated, this, [this] { readDeviceEvents(); });
}

void NotifyDaemon::readDeviceEvents() {
    char message[8192];
    for (;;) {
        sockaddr_nl sender{};
        iovec part{message, sizeof message};
        msghdr header{};
        header.msg_name = &sender;
        header.msg_namelen = sizeof sender;
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        const ssize_t length = recvmsg(ueventDescriptor_, &header, 0);
        // Normally this is the end of the waiting messages. After any other failure the notifier
        // calls again when the socket is next readable.
        if (length <= 0)
            return;
        // Only the kernel (port 0) speaks for devices.
        if (sender.nl_pid != 0)
            continue;
        if (IsSerialDeviceAdded(message, static_cast<std::size_t>(length)))
            raise(kEventSerialDeviceDetected, "serial device detected");
    }
}

} // namespace fv::notify
