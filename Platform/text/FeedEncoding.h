#pragma once

#include <cstdint>

namespace fv {

// The encoding a feed document declares in its XML declaration. The numbers are stored nowhere but
// are the codes the readers pass around, so they keep their historical values.
enum class FeedEncoding : std::uint8_t {
    None = 0,         // no conversion: the text stays as decoded with the ANSI code page
    Windows1251 = 1,
    Utf8 = 2,
    Koi8r = 3,
    Iso8859_1 = 4,
    Iso8859_2 = 5,
};

} // namespace fv
