#pragma once

#include <cstdint>

namespace fv {

// items_info.dt and new_items.dt: a little-endian signed 32-bit count, then item records back to back.
// A record is the start byte, the read flag field, the keep flag field, text fields (tag byte, 32-bit
// character count, UTF-16LE code units) and the end byte. The read flag field always directly follows
// the start byte, and the keep flag field follows it: in-place changes rely on that.
namespace itemfile {
inline constexpr std::uint8_t kRecordStart = 0x09;
inline constexpr std::uint8_t kRecordEnd = 0x0A;
inline constexpr std::uint8_t kReadFlagTag = 0x0D;
inline constexpr std::uint8_t kKeepFlagTag = 0x0C;
inline constexpr std::uint8_t kTitleTag = 1;
inline constexpr std::uint8_t kLinkTag = 2;
inline constexpr std::uint8_t kDateTag = 5;
inline constexpr std::uint8_t kDescriptionTag = 14;
inline constexpr std::uint32_t kHeaderSize = 4;

inline constexpr const char* kItemsInfoName = "items_info.dt";
inline constexpr const char* kNewItemsName = "new_items.dt";
inline constexpr const char* kCompactedItemsName = "~items_info.dt";
} // namespace itemfile

} // namespace fv
