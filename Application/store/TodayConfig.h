#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace fv {

inline constexpr std::u16string_view kTodayConfigFileName = u"today.conf";
inline constexpr std::size_t kTodayConfigSize = 7;

// The Today item's lines, today.conf in the installation folder: for each line its position (0, 1 or 2)
// and whether it is shown, then the font. Written whole by the Options, read whole by the Today item.
struct TodayConfig {
    enum Line : std::size_t { Unread = 0, LastUpdated = 1, NextUpdate = 2 };
    std::array<std::uint8_t, 3> position{0, 1, 2};
    std::array<std::uint8_t, 3> shown{1, 0, 0};
    std::uint8_t bold = 0;

    bool operator==(const TodayConfig&) const = default;
};

// today.conf in the installation folder, as a host path.
std::filesystem::path TodayConfigPath();

// Why bytes of today.conf are no record the program writes, "" when they are one: exactly 7 bytes, the
// positions 0, 1 and 2 in some order, every other byte 0 or 1.
std::string TodayConfigDamage(std::string_view bytes);

// today.conf as it stands; the defaults (only the unread count, on the first line, in the normal font)
// when it is missing or damaged, and then damage (when given) receives why it is damaged, "" otherwise.
TodayConfig LoadTodayConfig(std::string* damage = nullptr);
// Replaces today.conf whole; false when it could not be written or is damaged: a damaged file is never
// saved over, it then stays as it was.
bool SaveTodayConfig(const TodayConfig& config);

} // namespace fv
