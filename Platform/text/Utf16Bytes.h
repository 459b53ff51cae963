#pragma once

#include <string>
#include <string_view>

namespace fv {

// A UTF-16 text as little-endian bytes, and back, for storage that keeps bytes; every code unit is kept
// exactly, unpaired surrogates included. An odd last byte is dropped.
std::string Utf16ToBytes(std::u16string_view text);
std::u16string Utf16FromBytes(std::string_view bytes);

} // namespace fv
