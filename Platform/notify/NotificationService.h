#pragma once

#include "UserNotifications.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fv {

// What the notification service (feedVoltaNotify) does with the notification database, without its
// event loop: it runs the programs of due time notifications and of raised events.

// The service's socket for this device root and user. A program that changed a notification says
// "changed" there, so that the service looks at the database again at once.
std::filesystem::path NotificationServiceSocket();
void TellNotificationService();

// One notification carried out: the host program started with its argument text, or why not.
struct NotificationRun {
    std::uint32_t handle = 0;
    std::u16string application;
    std::u16string arguments;
    std::filesystem::path program; // empty when the application is none of the system's programs
    bool started = false;
    std::string error;
};

// Runs every time notification whose time is not later than now, each once: it is removed before its
// program starts. A time that is no valid date counts as long past.
std::vector<NotificationRun> RunDueTimeNotifications(FileTime now);

// Runs every event notification waiting for the event.
std::vector<NotificationRun> RunEventNotifications(std::uint32_t event);

// The earliest time of a time notification still waiting; none when there is none.
std::optional<FileTime> NextNotificationTime();

// The event of a name as `feedVoltaNotify raise` takes it: "network-connected", "serial-device".
std::optional<std::uint32_t> EventFromName(std::string_view name);

// One line for the service's log: "notification 3: started .../feedVoltaAutoUpd "Refresh Timer"".
std::string DescribeRun(const NotificationRun& run);

} // namespace fv
