/*
 * Checks MinutesBetween on pairs of local times: differences within a minute, across a year's end
 * and over a leap day, and against a time that was never set.
 */
#include "net/ChannelDue.h"

#include <gtest/gtest.h>

namespace fv {
namespace {

SystemTime At(std::uint16_t year, std::uint16_t month, std::uint16_t day, std::uint16_t hour,
              std::uint16_t minute, std::uint16_t second = 0) {
    SystemTime time;
    time.year = year;
    time.month = month;
    time.day = day;
    time.hour = hour;
    time.minute = minute;
    time.second = second;
    return time;
}

// Seconds count before the division: 10:00:30 to 10:02:29 is 119 seconds, so 1 minute. A
// difference of -59 seconds gives 0, not -1. From 28 February to 1 March 2024 is two days.
TEST(MinutesBetweenTest, CountsWholeMinutesTruncatingTowardZero) {
    struct Case {
        SystemTime earlier;
        SystemTime later;
        std::int64_t minutes;
    };
    const Case cases[] = {
        {At(2024, 5, 1, 10, 0, 0), At(2024, 5, 1, 10, 0, 59), 0},
        {At(2024, 5, 1, 10, 0, 0), At(2024, 5, 1, 10, 1, 0), 1},
        {At(2024, 5, 1, 10, 0, 30), At(2024, 5, 1, 10, 2, 29), 1},
        {At(2024, 5, 1, 10, 0, 59), At(2024, 5, 1, 10, 0, 0), 0},
        {At(2024, 5, 1, 10, 1, 0), At(2024, 5, 1, 10, 0, 0), -1},
        {At(2023, 12, 31, 23, 59), At(2024, 1, 1, 0, 1), 2},
        {At(2024, 2, 28, 12, 0), At(2024, 3, 1, 12, 0), 2 * 24 * 60},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MinutesBetween(c.earlier, c.later), c.minutes)
            << c.earlier.hour << ":" << c.earlier.minute << ":" << c.earlier.second;
}

// An all-zero time must give a large positive distance, here over 210 million minutes.
TEST(MinutesBetweenTest, ANeverSetTimeLiesFarInThePast) {
    EXPECT_GT(MinutesBetween(SystemTime{}, At(2024, 5, 1, 10, 0)), 400LL * 365 * 24 * 60);
}

} // namespace
} // namespace fv
