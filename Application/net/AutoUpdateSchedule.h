#pragma once

#include "store/AppSettings.h"
#include "time/SystemTime.h"

#include <cstdint>
#include <string_view>

namespace fv {

// The automatic refresh while the program is not running: three notifications of the notification
// service start the launcher, which starts the program with the same word. notif.conf in the
// installation folder keeps their handles (32-bit little-endian each, in this order: network
// connected "ActiveSync Connect", serial device "Connect", the time of the next update "Refresh Timer"),
// so that they are replaced whenever the schedule changes.
inline constexpr std::u16string_view kAutoUpdateLauncher = u"\\Windows\\feedVoltaAutoUpd.exe";
inline constexpr std::u16string_view kNotificationHandlesFileName = u"notif.conf";

// The time plus the minutes, through file times; a time that is no valid date counts as the start of
// the file-time epoch.
SystemTime addMinutes(const SystemTime& time, std::int64_t minutes);
// -1 when a is earlier than b, 0 when equal, 1 when later, by file times; a time that is no valid date
// (all zeros) is earlier than every valid one.
int compareTimes(const SystemTime& a, const SystemTime& b);

// Removes the notifications of the schedule named in notif.conf and deletes the file; a handle that
// names another program's notification is never cleared. A damaged file (not the three handles the
// program writes, or naming another program's notification) is reported (ShowMessage), and every
// notification that starts the launcher with one of the schedule's words is cleared instead, so that
// none is left behind. Nothing happens without the file.
void clearAutoUpdate();

// Clears the schedule; with an interval of at least one minute, next becomes now plus the interval, and
// unless computeOnly the three notifications are registered for it and their handles written to
// notif.conf (whole, by a rename). With a smaller interval nothing is registered and next is unchanged.
void scheduleAutoUpdate(std::int32_t interval, SystemTime& next, bool computeOnly);

// The Today item hands the schedule back to the service: cleared, then, when automatic update is on and
// its connection is there (any connection, or the cradle for "ActiveSync only"), registered again for
// the stored next update time.
void returnScheduleToService(const AppSettings& settings);

} // namespace fv
