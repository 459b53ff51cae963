#pragma once

#include <cstdint>

namespace fv {

// The unit an interval is entered in; the entries of the unit lists, in this order.
enum class IntervalUnit : int { Minutes = 0, Hours = 1, Days = 2 };

// An interval as a number and a unit, the way the dialogs show it.
struct IntervalEntry {
    int number = 1;
    IntervalUnit unit = IntervalUnit::Hours;

    bool operator==(const IntervalEntry&) const = default;
};

// Minutes as a whole number of days (1,440 and more), hours (60 and more) or minutes; the remainder is
// dropped, so 90 minutes show as 1 hour.
IntervalEntry ShowInterval(std::int32_t minutes);

// The highest number the up-down control offers in the unit: 60 minutes, 24 hours, 90 days.
int UnitMaximum(IntervalUnit unit);

// The number kept when the unit is chosen: below 1 becomes 1; minutes stop at 60 and hours at 24, days
// are not capped.
int ApplyUnitRule(int number, IntervalUnit unit);

// The entry in minutes, at most what a 32-bit field holds.
std::int32_t IntervalMinutes(const IntervalEntry& entry);

} // namespace fv
