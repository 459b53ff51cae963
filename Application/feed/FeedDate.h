#pragma once

#include "time/StoredDate.h"
#include "time/SystemTime.h"

#include <string>
#include <string_view>

namespace fv {

// Rewrites an ISO 8601 date ("2006-01-15T10:20:30+0300") into the stored form
// "XXX, 15 Jan 2006 10:20:30 +0300". On failure the text is cut before its first "-".
bool ParseFeedDate(std::u16string& dateText);

// The stored date in the user's locale: short date, a space, time without seconds. parseCache is the
// item's cache; a filled cache (year, month and day nonzero) is used without parsing.
bool FormatItemDate(std::u16string_view dateText, SystemTime& parseCache, std::u16string& displayText);

} // namespace fv
