#pragma once

#include "time/SystemTime.h"

#include <array>
#include <string_view>

namespace fv {

// The months as the item files' dates name them.
inline constexpr std::array<std::u16string_view, 12> kMonthAbbreviations = {
    u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun", u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

// Reads day, month, year, hour and minute of a stored date ("Sun, 15 Jan 2006 10:20:30 +0300");
// fields read before a failure stay in st.
bool ParseRfc822Date(std::u16string_view dateText, SystemTime& st);

} // namespace fv
