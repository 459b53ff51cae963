/*
 * Turns rows of the notification database into started programs and records how each start went.
 * The two run functions list the stored notifications, choose the matching ones and pass them to
 * Run, whose result DescribeRun can put into a log line. Nothing is cached: each query lists the
 * database anew, so a change by another process is seen at the next call. A database that cannot
 * be read gives the same result here as an empty one: no runs and no next time.
 */
#include "NotificationService.h"

#include "ipc/LocalSocketLine.h"
#include "ipc/SocketFolder.h"
#include "process/InstalledPrograms.h"
#include "text/CodePages.h"

namespace fv {
namespace {

constexpr std::chrono::milliseconds kTellTimeout{300};

NotificationRun Run(const StoredNotification& notification) {
    NotificationRun run;
    // These are copied before the program is looked up, so that a run that fails can still be
    // described.
    run.handle = notification.handle;
    run.application = notification.trigger.application;
    run.arguments = notification.trigger.arguments;
    const auto program = HostProgram(notification.trigger.application);
    if (!program) {
        run.error = "not one of the system's installed programs";
        return run;
    }
    run.program = *program;
    // The argument text stays one argument: "Refresh Timer" is passed as one string with its
    // space, and an empty text passes no argument at all instead of an empty one.
    std::vector<std::string> arguments;
    if (!run.arguments.empty())
        arguments.push_back(utf8Encode(run.arguments));
    run.started = StartProgram(run.program, arguments, run.error);
    return run;
}

} // namespace

std::filesystem::path NotificationServiceSocket() {
    return DeviceSocketPath("feedVoltaNotify");
}

void TellNotificationService() {
    // Nobody listening is fine: the service reads the database when it starts.
    AskLocalSocket(NotificationServiceSocket(), "changed", kTellTimeout);
}

std::vector<NotificationRun> RunDueTimeNotifications(FileTime now) {
    std::vector<NotificationRun> runs;
    const auto notifications = ListUserNotifications();
    if (!notifications)
        return runs;
    for (const StoredNotification& notification : *notifications) {
        // A start time equal to now is due, and a start time of 0 is due at any time.
        if (notification.trigger.type != NotificationType::Time || notification.startTime > now)
            continue;
        // The list is a snapshot, and another process may have removed the row since; only the
        // caller whose delete removed it goes on to run it. As the row is gone by then, a program
        // that fails to start is not tried again.
        if (TakeTimeNotification(notification.handle))
            runs.push_back(Run(notification));
    }
    return runs;
}

std::vector<NotificationRun> RunEventNotifications(std::uint32_t event) {
    std::vector<NotificationRun> runs;
    const auto notifications = ListUserNotifications();
    if (!notifications)
        return runs;
    // The rows stay in the database, so the next raise of the same event runs them again.
    for (const StoredNotification& notification : *notifications)
        if (notification.trigger.type == NotificationType::Event && notification.trigger.event == event)
            runs.push_back(Run(notification));
    return runs;
}

std::optional<FileTime> NextNotificationTime() {
    std::optional<FileTime> next;
    const auto notifications = ListUserNotifications();
    if (!notifications)
        return next;
    // The result may lie in the past: start times 500, 300 and 800 give 300 whatever the clock
    // says, and the caller has to handle a time already reached.
    for (const StoredNotification& notification : *notifications)
        if (notification.trigger.type == NotificationType::Time && (!next || notification.startTime < *next))
            next = notification.startTime;
    return next;
}

std::optional<std::uint32_t> EventFromName(std::string_view name) {
    if (name == "network-connected")
        return kEventNetworkConnected;
    if (name == "serial-device")
        return kEventSerialDeviceDetected;
    return std::nullopt;
}

std::string DescribeRun(const NotificationRun& run) {
    std::string line = "notification " + std::to_string(run.handle) + ": ";
    line += run.started ? "started " : "could not start ";
    // Without a host program the device path from the notification is shown instead.
    line += run.program.empty() ? utf8Encode(run.application) : run.program.string();
    if (!run.arguments.empty())
        line += " \"" + utf8Encode(run.arguments) + "\"";
    if (!run.started)
        line += " (" + run.error + ")";
    return line;
}

} // namespace fv
