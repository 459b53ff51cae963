#pragma once

#include "time/SystemTime.h"

#include <string>

namespace fv {

// The user's locale (LC_TIME of the environment): the short date, and the time of day without seconds.
std::u16string FormatShortDate(const SystemTime& st);
std::u16string FormatTimeWithoutSeconds(const SystemTime& st);

} // namespace fv
