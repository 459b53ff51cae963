#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace fv {

// Stored formats (item files, setting.conf, object store records, icon files) keep every integer and
// every UTF-16 code unit little-endian, whatever the host's byte order.

// The low byteCount bytes of value, lowest first.
inline void AppendLittleEndian(std::string& out, std::uint64_t value, std::size_t byteCount) {
    for (std::size_t i = 0; i < byteCount; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

inline void AppendLittleEndian16(std::string& out, std::uint16_t value) {
    AppendLittleEndian(out, value, 2);
}

inline void AppendLittleEndian32(std::string& out, std::uint32_t value) {
    AppendLittleEndian(out, value, 4);
}

inline std::uint64_t DecodeLittleEndian(const unsigned char* bytes, std::size_t byteCount) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < byteCount; ++i)
        value |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
    return value;
}

inline std::uint16_t DecodeLittleEndian16(const unsigned char* bytes) {
    return static_cast<std::uint16_t>(DecodeLittleEndian(bytes, 2));
}

inline std::uint32_t DecodeLittleEndian32(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(DecodeLittleEndian(bytes, 4));
}

// The code units of text, two bytes each; every unit is kept exactly, unpaired surrogates included.
inline void AppendUtf16LittleEndian(std::string& out, std::u16string_view text) {
    if (text.empty())
        return; // an empty view may have no storage: memcpy must not see its null pointer
    const std::size_t start = out.size();
    out.resize(start + 2 * text.size());
    char* bytes = out.data() + start;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(bytes, text.data(), 2 * text.size());
    } else {
        for (char16_t unit : text) {
            *bytes++ = static_cast<char>(unit & 0xFF);
            *bytes++ = static_cast<char>(unit >> 8);
        }
    }
}

// count UTF-16 code units stored in 2 * count bytes, appended to text.
inline void AppendUtf16FromLittleEndian(std::u16string& text, const char* bytes, std::size_t count) {
    if (count == 0)
        return; // an empty value may come without storage, as above
    const std::size_t start = text.size();
    text.resize(start + count);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(text.data() + start, bytes, 2 * count);
    } else {
        for (std::size_t i = 0; i < count; ++i)
            text[start + i] =
                static_cast<char16_t>(DecodeLittleEndian16(reinterpret_cast<const unsigned char*>(bytes + 2 * i)));
    }
}

inline std::u16string DecodeUtf16LittleEndian(const char* bytes, std::size_t count) {
    std::u16string text;
    AppendUtf16FromLittleEndian(text, bytes, count);
    return text;
}

// A UTF-16 text as bytes and back, for storage that keeps bytes. An odd last byte is dropped.
inline std::string Utf16ToBytes(std::u16string_view text) {
    std::string bytes;
    AppendUtf16LittleEndian(bytes, text);
    return bytes;
}

inline std::u16string Utf16FromBytes(std::string_view bytes) {
    return DecodeUtf16LittleEndian(bytes.data(), bytes.size() / 2);
}

} // namespace fv
