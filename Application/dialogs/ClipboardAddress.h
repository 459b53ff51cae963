#pragma once

#include <string>
#include <string_view>

namespace fv {

// What the wizard's address field starts with.
inline constexpr std::u16string_view kAddressFieldStart = u"http://";

// The address the wizard takes from the clipboard's text: a text of 7 to 1023 characters that starts
// with "http://" or "https:/" (ASCII case ignored) as it is, one that starts with "www." with "http://"
// in front; either cut at its first space, comma or semicolon. Any other text gives "http://".
std::u16string AddressFromClipboard(std::u16string_view clipboard);

} // namespace fv
