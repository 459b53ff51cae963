#pragma once

#include <string>
#include <string_view>

namespace fv {

// The platform's ANSI code page is windows-1251. Its table is a bijection on all 256 bytes (the one
// unassigned byte, 0x98, maps to U+0098), so bytes survive a decode/encode round trip: the feed scanner
// relies on that to re-decode UTF-8 and KOI8-R documents from ANSI text.
char16_t ansiDecodeByte(unsigned char byte);
std::u16string ansiDecode(std::string_view bytes);
void ansiDecodeAppend(std::string_view bytes, std::u16string& out);
// Characters without a windows-1251 byte become '?'.
std::string ansiEncode(std::u16string_view text);

std::u16string latin1Decode(std::string_view bytes); // ISO-8859-1
std::u16string latin2Decode(std::string_view bytes); // ISO-8859-2
std::u16string koi8rDecode(std::string_view bytes);  // KOI8-R

// Replaces every KOI8-R Cyrillic letter (0xC0-0xFF, 0xA3, 0xB3) by the windows-1251 byte of the same
// letter; every other byte passes unchanged.
void MapKoi8rToWindows1251(std::string& bytes);

// Invalid, overlong, surrogate or truncated sequences become U+FFFD, one per maximal bad subpart.
std::u16string utf8Decode(std::string_view bytes);
void utf8DecodeAppend(std::string_view bytes, std::u16string& out);
// Unpaired surrogates become U+FFFD.
std::string utf8Encode(std::u16string_view text);

} // namespace fv
