/*
 * Converts between calendar fields and a count of ticks since 1601, and reads the local clock.
 * Both directions pass through a day number counted from 1970: the civil-calendar helpers handle
 * whole days, and the time of day is added to them or split off as a remainder. The conversions
 * apply no time zone; GetLocalTime alone asks the system for one. The helpers check no ranges, so
 * SystemTimeToFileTime validates its input before it calls them.
 */
#include "time/SystemTime.h"

#include <cstdint>
#include <ctime>

namespace fv {
namespace {

// The years a FileTime can hold as a SystemTime.
constexpr int kFirstYear = 1601;
// 2^63 ticks run out during 30828, so this is the last whole year that also fits a signed 64-bit
// count.
constexpr int kLastYear = 30827;

constexpr FileTime kFileTimePerDay = 24 * 60 * kFileTimePerMinute;
// Days from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kDaysFrom1601To1970 = 134774;

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a Gregorian date (the civil-calendar algorithm with March-based years).
std::int64_t daysFromCivil(int year, int month, int day) {
    // January and February count to the year before, which puts the leap day at the very end of
    // the counted year, where it shifts no other month.
    const int y = month <= 2 ? year - 1 : year;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yearOfEra = y - era * 400;
    // With months counted from March, (153 * m + 2) / 5 is the number of days before month m: 31
    // for April (m = 1), 61 for May (m = 2).
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 400 years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01, so the
    // latter gives 0.
    return static_cast<std::int64_t>(era) * 146097 + dayOfEra - 719468;
}

void civilFromDays(std::int64_t days, int& year, int& month, int& day) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int dayOfEra = static_cast<int>(days - era * 146097);
    // The corrections take the leap days out before the division. The last day of an era, 146096,
    // becomes 145999 and gives year 399; undivided by them it would give 400.
    const int yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int monthIndex = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    // Index 0 is March, so 9 is December and 10 is January, which belongs to the next calendar
    // year.
    month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    year = static_cast<int>(yearOfEra + era * 400) + (month <= 2 ? 1 : 0);
}

} // namespace

bool IsValidDate(int year, int month, int day) {
    // The month is tested before daysInMonth uses it as an array index.
    return year >= kFirstYear && year <= kLastYear && month >= 1 && month <= 12 && day >= 1 &&
           day <= daysInMonth(year, month);
}

bool IsValidTimeOfDay(int hour, int minute, int second) {
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

// dayOfWeek is not read, and out is written only on success.
bool SystemTimeToFileTime(const SystemTime& st, FileTime& out) {
    if (!IsValidDate(st.year, st.month, st.day) || !IsValidTimeOfDay(st.hour, st.minute, st.second) ||
        st.milliseconds > 999)
        return false;
    const auto days = static_cast<FileTime>(daysFromCivil(st.year, st.month, st.day) + kDaysFrom1601To1970);
    out = days * kFileTimePerDay + st.hour * 60 * kFileTimePerMinute + st.minute * kFileTimePerMinute +
          st.second * kFileTimePerSecond + st.milliseconds * kFileTimePerMillisecond;
    return true;
}

bool FileTimeToSystemTime(FileTime ft, SystemTime& out) {
    const auto days = static_cast<std::int64_t>(ft / kFileTimePerDay);
    int year = 0;
    int month = 0;
    int day = 0;
    civilFromDays(days - kDaysFrom1601To1970, year, month, day);
    // This test comes before the first write, so out stays untouched on failure.
    if (year > kLastYear)
        return false;
    FileTime rest = ft % kFileTimePerDay;
    out.year = static_cast<std::uint16_t>(year);
    out.month = static_cast<std::uint16_t>(month);
    out.day = static_cast<std::uint16_t>(day);
    // 1601-01-01 was a Monday.
    out.dayOfWeek = static_cast<std::uint16_t>((days + 1) % 7);
    out.hour = static_cast<std::uint16_t>(rest / (60 * kFileTimePerMinute));
    rest %= 60 * kFileTimePerMinute;
    out.minute = static_cast<std::uint16_t>(rest / kFileTimePerMinute);
    rest %= kFileTimePerMinute;
    out.second = static_cast<std::uint16_t>(rest / kFileTimePerSecond);
    rest %= kFileTimePerSecond;
    out.milliseconds = static_cast<std::uint16_t>(rest / kFileTimePerMillisecond);
    return true;
}

SystemTime GetLocalTime() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    SystemTime st;
    st.year = static_cast<std::uint16_t>(local.tm_year + 1900);
    st.month = static_cast<std::uint16_t>(local.tm_mon + 1);
    st.dayOfWeek = static_cast<std::uint16_t>(local.tm_wday);
    st.day = static_cast<std::uint16_t>(local.tm_mday);
    st.hour = static_cast<std::uint16_t>(local.tm_hour);
    st.minute = static_cast<std::uint16_t>(local.tm_min);
    // A leap second (tm_sec 60) has no place in a SystemTime.
    st.second = static_cast<std::uint16_t>(local.tm_sec < 59 ? local.tm_sec : 59);
    // This comes from the same clock reading as the other fields, so the two cannot disagree.
    st.milliseconds = static_cast<std::uint16_t>(now.tv_nsec / 1'000'000);
    return st;
}

} // namespace fv
