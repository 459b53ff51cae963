#pragma once

#include "store/ChannelRecords.h"
#include "time/SystemTime.h"

#include <cstdint>

namespace fv {

// Whole minutes from earlier to later, negative when later comes first. Each time goes through its
// file time; a time that is no valid date counts as the start of the file-time epoch.
std::int64_t MinutesBetween(const SystemTime& earlier, const SystemTime& later);

// The channel was never refreshed, or its minimum interval (its last ttl while the interval is 0) has
// passed since it was. A channel refreshed less than a full minute ago is never due.
bool IsChannelDue(const ChannelRecord& channel, const SystemTime& now);

} // namespace fv
