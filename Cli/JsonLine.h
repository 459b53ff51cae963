#pragma once

#include <string>
#include <string_view>

namespace fv::cli {

// Builds one JSON object on one line, keys in the order they are added.
class JsonLine {
  public:
    JsonLine& add(std::string_view key, std::u16string_view text);
    JsonLine& addUtf8(std::string_view key, std::string_view text);
    JsonLine& add(std::string_view key, long long number);
    JsonLine& addNull(std::string_view key);
    std::string str() const { return text_ + "}"; }

  private:
    void addKey(std::string_view key);
    std::string text_ = "{";
};

} // namespace fv::cli
