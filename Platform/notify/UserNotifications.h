#pragma once

#include "time/SystemTime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fv {

// The notification database: notifications that make the notification service start a program with its
// argument text, at a time or when an event happens. It lives in notifications.db at the device root and
// is shared by every process of the device; the service (feedVoltaNotify) carries the notifications out.

enum class NotificationType : std::uint32_t {
    Event = 1, // runs the program whenever the event happens, until cleared
    Time = 2,  // runs the program once when its time has come, then is gone
};

// Events a notification can wait for.
inline constexpr std::uint32_t kEventNetworkConnected = 5;
inline constexpr std::uint32_t kEventSerialDeviceDetected = 9;

struct NotificationTrigger {
    NotificationType type = NotificationType::Time;
    std::uint32_t event = 0;   // for an event notification
    std::u16string application; // device path of the program, such as "\Windows\feedVoltaAutoUpd.exe"
    std::u16string arguments;   // handed to the program as one argument; none when empty
    SystemTime start{};         // local time of a time notification; one that is no valid time is long past
};

struct StoredNotification {
    std::uint32_t handle = 0;
    NotificationTrigger trigger;
    FileTime startTime = 0; // file time of trigger.start; 0 when it is no valid time
};

// Registers a notification; its handle (never 0, never given out twice on one device), or 0 when it
// could not be stored. The service is told at once.
std::uint32_t SetUserNotification(const NotificationTrigger& trigger);

// Removes a notification; false when no notification has the handle.
bool ClearUserNotification(std::uint32_t handle);

// Every stored notification, in handle order; none when the database cannot be read.
std::optional<std::vector<StoredNotification>> ListUserNotifications();

// Removes the time notification with the handle for the caller that is about to run it; true for the one
// caller that removed it, so that a notification runs once however many services look at it.
bool TakeTimeNotification(std::uint32_t handle);

} // namespace fv
