/*
 * Converts refresh intervals between stored minutes and the number and unit shown in a dialog, and
 * limits the number to what its unit allows.
 */
#include "dialogs/RefreshInterval.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace fv;

// The largest unit that fits at least once is shown and the rest is dropped: 1439 minutes are 23
// hours, with 59 minutes left out.
TEST(RefreshIntervalTest, ShowsWholeDaysHoursOrMinutes) {
    const struct {
        std::int32_t minutes;
        IntervalEntry shown;
    } cases[] = {
        {90, {1, IntervalUnit::Hours}},    {1440, {1, IntervalUnit::Days}}, {1439, {23, IntervalUnit::Hours}},
        {59, {59, IntervalUnit::Minutes}}, {60, {1, IntervalUnit::Hours}},  {4320, {3, IntervalUnit::Days}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minutes);
        EXPECT_EQ(ShowInterval(c.minutes), c.shown);
    }
}

TEST(RefreshIntervalTest, UnitRuleKeepsTheNumberWithinMinutesAndHours) {
    EXPECT_EQ(ApplyUnitRule(120, IntervalUnit::Hours), 24);
    // Switching to hours does not convert: 45 is simply cut to 24.
    EXPECT_EQ(ApplyUnitRule(45, IntervalUnit::Hours), 24);
    EXPECT_EQ(ApplyUnitRule(120, IntervalUnit::Minutes), 60);
    EXPECT_EQ(ApplyUnitRule(0, IntervalUnit::Minutes), 1);
    EXPECT_EQ(ApplyUnitRule(200, IntervalUnit::Days), 200); // days are not capped
    EXPECT_EQ(UnitMaximum(IntervalUnit::Days), 90);
}

TEST(RefreshIntervalTest, MinutesOfAnEntryStayWithinTheStoredField) {
    EXPECT_EQ(IntervalMinutes({2, IntervalUnit::Days}), 2880);
    EXPECT_EQ(IntervalMinutes({24, IntervalUnit::Hours}), 1440);
    EXPECT_EQ(IntervalMinutes({7, IntervalUnit::Minutes}), 7);
    // The product with 1440 would overflow 32 bits, so the result stops at the largest storable
    // value.
    EXPECT_EQ(IntervalMinutes({std::numeric_limits<int>::max(), IntervalUnit::Days}),
              std::numeric_limits<std::int32_t>::max());
}

} // namespace
