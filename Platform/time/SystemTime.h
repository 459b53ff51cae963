#pragma once

#include <cstdint>

namespace fv {

// A calendar time in local time, field by field as the program stores and compares it.
struct SystemTime {
    std::uint16_t year = 0;
    std::uint16_t month = 0;     // 1-12
    std::uint16_t dayOfWeek = 0; // 0 = Sunday
    std::uint16_t day = 0;
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint16_t milliseconds = 0;

    bool operator==(const SystemTime&) const = default;
};

// 100-nanosecond intervals since 1601-01-01; differences and sums of times go through this.
using FileTime = std::uint64_t;

inline constexpr FileTime kFileTimePerMillisecond = 10'000;
inline constexpr FileTime kFileTimePerSecond = 10'000'000;
inline constexpr FileTime kFileTimePerMinute = 60 * kFileTimePerSecond;

bool IsValidDate(int year, int month, int day);
bool IsValidTimeOfDay(int hour, int minute, int second);

// Fails (returns false) for a SystemTime that is not a valid date and time of day.
bool SystemTimeToFileTime(const SystemTime& st, FileTime& out);
// Fills every field, the day of week included.
bool FileTimeToSystemTime(FileTime ft, SystemTime& out);

SystemTime GetLocalTime();

} // namespace fv
