/*
 * Checks the conversions between SystemTime, which holds separate date and time fields, and
 * FileTime, a count of 100-nanosecond ticks since the start of 1601. The first tests fix the
 * limits of valid dates and times; the next compare conversions with known tick counts and with
 * additions that carry over the ends of days, months and years. A long walk through the calendar
 * then uses gmtime_r as an independent reference and converts each result back. The tests share no
 * state, so their order does not matter.
 */
#include "MakeTime.h"
#include "time/SystemTime.h"

#include <ctime>
#include <gtest/gtest.h>

namespace fv {
namespace {


// Conversions from FileTime fill in the weekday, so expected values need it too. Sunday is 0: 1
// January 1970 was a Thursday and is expected as 4.
SystemTime withDayOfWeek(SystemTime st, int dayOfWeek) {
    st.dayOfWeek = static_cast<std::uint16_t>(dayOfWeek);
    return st;
}

TEST(SystemTime, ValidDatesFollowTheGregorianCalendar) {
    struct Date {
        int year, month, day;
        bool valid;
    };
    // Centuries are leap years only when divisible by 400, so 29 February exists in 2000 but not
    // in 1900. The accepted years run from 1601 to 30827 inclusive.
    const Date cases[] = {
        {2004, 2, 29, true},   {2005, 2, 29, false},  {1900, 2, 29, false}, {2000, 2, 29, true},
        {2006, 4, 31, false},  {2006, 4, 30, true},   {2006, 12, 31, true}, {2006, 13, 1, false},
        {2006, 0, 10, false},  {2006, 1, 0, false},   {2006, 1, 32, false}, {1601, 1, 1, true},
        {1600, 12, 31, false}, {30827, 12, 31, true}, {30828, 1, 1, false},
    };
    for (const auto& d : cases)
        EXPECT_EQ(IsValidDate(d.year, d.month, d.day), d.valid) << d.year << "-" << d.month << "-" << d.day;
}

TEST(SystemTime, ValidTimesOfDay) {
    EXPECT_TRUE(IsValidTimeOfDay(0, 0, 0));
    EXPECT_TRUE(IsValidTimeOfDay(23, 59, 59));
    EXPECT_FALSE(IsValidTimeOfDay(24, 0, 0));
    EXPECT_FALSE(IsValidTimeOfDay(0, 60, 0));
    EXPECT_FALSE(IsValidTimeOfDay(0, 0, 60));
    EXPECT_FALSE(IsValidTimeOfDay(-1, 0, 0));
}

TEST(SystemTime, FileTimeCountsFrom1601) {
    // Starts at 1 so that the expected 0 proves the call wrote its result.
    FileTime ft = 1;
    ASSERT_TRUE(SystemTimeToFileTime(MakeTime(1601, 1, 1), ft));
    EXPECT_EQ(ft, 0u);
    ASSERT_TRUE(SystemTimeToFileTime(MakeTime(1970, 1, 1), ft));
    EXPECT_EQ(ft, 116444736000000000u);

    SystemTime st;
    ASSERT_TRUE(FileTimeToSystemTime(0, st));
    EXPECT_EQ(st, withDayOfWeek(MakeTime(1601, 1, 1), 1));
    ASSERT_TRUE(FileTimeToSystemTime(116444736000000000u, st));
    EXPECT_EQ(st, withDayOfWeek(MakeTime(1970, 1, 1), 4));
}

struct Addition {
    SystemTime start;
    FileTime added;
    SystemTime expected;
};

TEST(SystemTime, ArithmeticCrossesDayMonthAndYearEnds) {
    // The last case adds one millisecond to 2006-12-31 23:59:59.999, which carries through every
    // field to midnight on 2007-01-01, a Monday.
    const Addition cases[] = {
        {MakeTime(2004, 2, 28, 23, 30), 60 * kFileTimePerMinute,
         withDayOfWeek(MakeTime(2004, 2, 29, 0, 30), 0)},
        {MakeTime(2005, 2, 28, 23, 30), 60 * kFileTimePerMinute,
         withDayOfWeek(MakeTime(2005, 3, 1, 0, 30), 2)},
        {MakeTime(2000, 2, 29, 12), 24 * 60 * kFileTimePerMinute, withDayOfWeek(MakeTime(2000, 3, 1, 12), 3)},
        {MakeTime(2006, 1, 31, 8, 15, 10, 250), 24 * 60 * kFileTimePerMinute,
         withDayOfWeek(MakeTime(2006, 2, 1, 8, 15, 10, 250), 3)},
        {MakeTime(2006, 12, 31, 23, 59, 59, 999), kFileTimePerMillisecond,
         withDayOfWeek(MakeTime(2007, 1, 1), 1)},
    };
    for (const auto& c : cases) {
        FileTime ft = 0;
        ASSERT_TRUE(SystemTimeToFileTime(c.start, ft));
        SystemTime result;
        ASSERT_TRUE(FileTimeToSystemTime(ft + c.added, result));
        EXPECT_EQ(result, c.expected) << c.start.year << "-" << c.start.month << "-" << c.start.day;
    }
}

// Compared with the C library's UTC calendar over more than a thousand years of irregular steps.
TEST(SystemTime, ConversionAgreesWithTheCLibrary) {
    const FileTime unixEpoch = 116444736000000000u;
    // 13 days, 7 hours, 3 minutes and 5.123 seconds, so the time of day keeps shifting over the
    // roughly thirty thousand steps.
    const FileTime step = 13 * 24 * 60 * kFileTimePerMinute + 7 * 60 * kFileTimePerMinute +
                          3 * kFileTimePerMinute + 5 * kFileTimePerSecond + 123 * kFileTimePerMillisecond;
    for (FileTime ft = 0; ft < unixEpoch * 3; ft += step) {
        SystemTime st;
        ASSERT_TRUE(FileTimeToSystemTime(ft, st));
        // Both counts are made signed before subtracting, because times before 1970 give negative
        // seconds: ft = 0 gives -11644473600.
        const auto seconds =
            static_cast<std::time_t>(static_cast<std::int64_t>(ft / kFileTimePerSecond) -
                                     static_cast<std::int64_t>(unixEpoch / kFileTimePerSecond));
        std::tm utc{};
        ASSERT_NE(gmtime_r(&seconds, &utc), nullptr);
        SystemTime expected =
            MakeTime(utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                     static_cast<int>(ft % kFileTimePerSecond / kFileTimePerMillisecond));
        expected.dayOfWeek = static_cast<std::uint16_t>(utc.tm_wday);
        ASSERT_EQ(st, expected) << ft;
        FileTime back = 0;
        ASSERT_TRUE(SystemTimeToFileTime(st, back));
        // SystemTime holds nothing finer than a millisecond, so only whole milliseconds can come
        // back.
        ASSERT_EQ(back, ft - ft % kFileTimePerMillisecond);
    }
}

TEST(SystemTime, InvalidTimesAreRejected) {
    FileTime ft = 0;
    EXPECT_FALSE(SystemTimeToFileTime(MakeTime(2006, 2, 29), ft));
    EXPECT_FALSE(SystemTimeToFileTime(MakeTime(2006, 1, 15, 24), ft));
    EXPECT_FALSE(SystemTimeToFileTime(MakeTime(2006, 1, 15, 0, 0, 0, 1000), ft));
    EXPECT_FALSE(SystemTimeToFileTime(SystemTime{}, ft));
    SystemTime st;
    // All bits set is a count far past the last accepted year, 30827.
    EXPECT_FALSE(FileTimeToSystemTime(~FileTime{0}, st));
}

TEST(SystemTime, LocalTimeIsAValidTime) {
    const SystemTime now = GetLocalTime();
    EXPECT_TRUE(IsValidDate(now.year, now.month, now.day));
    EXPECT_TRUE(IsValidTimeOfDay(now.hour, now.minute, now.second));
    EXPECT_LT(now.milliseconds, 1000);
    FileTime ft = 0;
    ASSERT_TRUE(SystemTimeToFileTime(now, ft));
    SystemTime back;
    ASSERT_TRUE(FileTimeToSystemTime(ft, back));
    EXPECT_EQ(back, now);
}

} // namespace
} // namespace fv
