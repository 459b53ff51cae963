#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace fv {

// The encoding a feed document declares in its XML declaration. The five codes are served by the
// program's own tables and keep their historical values; any other ASCII-compatible encoding that the C
// library's converter knows is carried by its name (code Other).
class FeedEncoding {
  public:
    enum Code : std::uint8_t {
        None = 0,         // no conversion: the text stays as decoded with the ANSI code page
        Windows1251 = 1,
        Utf8 = 2,
        Koi8r = 3,
        Iso8859_1 = 4,
        Iso8859_2 = 5,
        Other = 6, // converted by name through iconv
    };

    constexpr FeedEncoding(Code code = None) : code_(code) {}

    constexpr Code code() const { return code_; }
    // The converter's name of an Other encoding; empty for the five codes.
    std::string_view converterName() const { return {name_.data(), nameLength_}; }

    friend bool operator==(const FeedEncoding&, const FeedEncoding&) = default;

    // The encoding of a declared label: the five names and their usual aliases map to their codes;
    // "latin1" and "cp1252" style labels are accepted as well; any other label that the converter knows
    // and that keeps ASCII bytes as they are becomes Other. Labels for ASCII itself, labels the converter
    // does not know and encodings that are not ASCII-compatible (UTF-16, EBCDIC) give nothing.
    static std::optional<FeedEncoding> ForLabel(std::string_view label);

  private:
    static constexpr std::size_t kMaxNameLength = 47;

    Code code_ = None;
    std::uint8_t nameLength_ = 0;
    std::array<char, kMaxNameLength + 1> name_{};
};

} // namespace fv
