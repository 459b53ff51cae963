#pragma once

#include <string_view>

namespace fv {

// The value of the decimal digits at the start of text (0 when it starts with none), held at ceiling: a
// long run of digits never overflows.
long long LeadingDigits(std::u16string_view text, long long ceiling);

// The leading decimal integer of a text as the C library's wtoi reads it: XML white space and a sign may
// stand before the digits; a value beyond the range of int is held at its end.
int LeadingInteger(std::u16string_view text);

} // namespace fv
