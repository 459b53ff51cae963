/*
 * Splits each UTF-16 unit into two bytes and joins them again by arithmetic, so the stored form
 * does not depend on the machine's byte order.
 */
#include "Utf16Bytes.h"

namespace fv {

std::string Utf16ToBytes(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

std::u16string Utf16FromBytes(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size() / 2);
    // Without unsigned char, a low byte such as 0xE9 could sign-extend over the high byte.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             static_cast<unsigned char>(bytes[i + 1]) << 8));
    return text;
}

} // namespace fv
