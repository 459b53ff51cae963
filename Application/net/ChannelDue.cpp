/*
 * Decides whether a channel may be refreshed again, from the whole minutes elapsed since its last
 * refresh.
 */
#include "ChannelDue.h"

namespace fv {
namespace {

std::int64_t FileTimeOf(const SystemTime& time) {
    FileTime fileTime = 0;
    if (!SystemTimeToFileTime(time, fileTime))
        return 0;
    return static_cast<std::int64_t>(fileTime);
}

} // namespace

std::int64_t MinutesBetween(const SystemTime& earlier, const SystemTime& later) {
    const std::int64_t difference = FileTimeOf(later) - FileTimeOf(earlier);
    const std::int64_t seconds = difference / static_cast<std::int64_t>(kFileTimePerSecond);
    return seconds / 60;
}

bool IsChannelDue(const ChannelRecord& channel, const SystemTime& now) {
    const std::int64_t elapsed = MinutesBetween(channel.lastRefresh, now);
    const std::int32_t interval = channel.refreshInterval != 0 ? channel.refreshInterval : channel.lastTtl;
    // With an interval of 60, a channel refreshed at 10:00:00 is not due at 11:00:59 (60 minutes)
    // but is at 11:01:00 (61). A negative elapsed time, as after the clock was set back, makes it
    // due at once.
    return channel.lastRefresh.year == 0 || elapsed < 0 || elapsed > interval;
}

} // namespace fv
