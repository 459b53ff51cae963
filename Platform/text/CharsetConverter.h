#pragma once

#include <string>
#include <string_view>

namespace fv {

// Decodes bytes of a named character set with the C library's converter (iconv). Bytes that are not
// valid in the set become U+FFFD, one per byte; a sequence cut off at the end becomes one U+FFFD.
// Without a converter for the name the bytes are decoded as ISO-8859-1.
std::u16string charsetDecode(std::string_view bytes, std::string_view charsetName);

// True when the converter knows the name and the set keeps the printable ASCII characters and the
// white space of markup as single bytes of the same value, so that a byte scanner can find the tags.
bool IsAsciiCompatibleCharset(std::string_view charsetName);

} // namespace fv
