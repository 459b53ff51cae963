/*
 * Converts between stored minutes and a number with a unit, in whole-number arithmetic. The round
 * trip loses the remainder: 1500 minutes show as 1 day, and that entry gives back 1440.
 */
#include "RefreshInterval.h"

#include <algorithm>
#include <limits>

namespace fv {
namespace {

constexpr std::int32_t kMinutesPerHour = 60;
constexpr std::int32_t kMinutesPerDay = 1440;

std::int32_t MinutesPerUnit(IntervalUnit unit) {
    switch (unit) {
    case IntervalUnit::Days:
        return kMinutesPerDay;
    case IntervalUnit::Hours:
        return kMinutesPerHour;
    case IntervalUnit::Minutes:
        break;
    }
    return 1;
}

} // namespace

IntervalEntry ShowInterval(std::int32_t minutes) {
    if (minutes >= kMinutesPerDay)
        return {static_cast<int>(minutes / kMinutesPerDay), IntervalUnit::Days};
    if (minutes >= kMinutesPerHour)
        return {static_cast<int>(minutes / kMinutesPerHour), IntervalUnit::Hours};
    // Zero and negative minutes also end here and keep their value; ApplyUnitRule is what raises a
    // number to 1.
    return {static_cast<int>(minutes), IntervalUnit::Minutes};
}

int UnitMaximum(IntervalUnit unit) {
    switch (unit) {
    case IntervalUnit::Days:
        return 90;
    case IntervalUnit::Hours:
        return 24;
    case IntervalUnit::Minutes:
        break;
    }
    return 60;
}

int ApplyUnitRule(int number, IntervalUnit unit) {
    number = std::max(number, 1);
    // Days bypass UnitMaximum, so 120 days stay 120 although that function gives 90.
    return unit == IntervalUnit::Days ? number : std::min(number, UnitMaximum(unit));
}

std::int32_t IntervalMinutes(const IntervalEntry& entry) {
    // Multiplying in 64 bits keeps large entries from overflowing before the clamp: 2,000,000 days
    // make 2,880,000,000 minutes, which becomes 2,147,483,647.
    const std::int64_t minutes = std::int64_t{entry.number} * MinutesPerUnit(entry.unit);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(minutes, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

} // namespace fv
