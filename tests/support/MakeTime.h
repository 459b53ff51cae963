/*
 * Fills a SystemTime from plain ints, narrowing each to 16 bits without a range check, so a year
 * of 65536 becomes 0 and 31 February passes through unchanged.
 */
#pragma once

#include "time/SystemTime.h"

#include <cstdint>

// A SystemTime from its calendar fields; the day of week stays 0.
inline fv::SystemTime MakeTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                               int milliseconds = 0) {
    fv::SystemTime st;
    st.year = static_cast<std::uint16_t>(year);
    st.month = static_cast<std::uint16_t>(month);
    st.day = static_cast<std::uint16_t>(day);
    st.hour = static_cast<std::uint16_t>(hour);
    st.minute = static_cast<std::uint16_t>(minute);
    st.second = static_cast<std::uint16_t>(second);
    st.milliseconds = static_cast<std::uint16_t>(milliseconds);
    return st;
}
