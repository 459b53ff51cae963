#pragma once

#include "time/SystemTime.h"

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <optional>

class QSocketNotifier;

namespace fv {
class LineRequestServer;
}

namespace fv::notify {

// The notification service of one device root: runs the programs of time notifications when their time
// comes (a time missed while the service was down or the machine slept runs once at start or on
// waking), and those of event notifications when the network comes up or a serial or USB serial device
// is plugged in. Programs that change a notification tell it over its socket; otherwise it looks at the
// database at the next due time and at least every minute, when it also keeps the registry's "Cradled"
// in step with the mains power where the machine reports one.
class NotifyDaemon : public QObject {
    Q_OBJECT
  public:
    // clockOffsetSeconds moves the service's clock, so that a test sees a time come without waiting.
    explicit NotifyDaemon(std::int64_t clockOffsetSeconds);
    ~NotifyDaemon() override;

    // Takes the device root's service lock and starts listening; false (with the reason on stderr) when
    // another service runs for this device root or the socket cannot be made.
    bool start();

  private slots:
    void networkStateChanged(uint state);
    void preparingForSleep(bool sleeping);

  private:
    FileTime now() const;
    void runDue();
    void arm();
    void raise(std::uint32_t event, const char* why);
    void watchNetworkManager();
    void watchSleep();
    void watchSerialDevices();
    void readDeviceEvents();

    std::int64_t clockOffsetSeconds_;
    int lockDescriptor_ = -1;
    LineRequestServer* server_ = nullptr;
    QTimer timer_;
    std::optional<uint> networkState_;
    int ueventDescriptor_ = -1;
    QSocketNotifier* ueventNotifier_ = nullptr;
};

} // namespace fv::notify
