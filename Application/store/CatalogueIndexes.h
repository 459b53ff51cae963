#pragma once

#include <cstdint>

namespace fv {

// Indexes and positions that name nothing: no channel (none shown, none found) and no group (the place of
// the channels outside every group, or none found).
inline constexpr std::int32_t kNoChannel = -1;
inline constexpr std::int32_t kNoGroup = -1;
// The refresh request's index that asks for every channel.
inline constexpr std::int32_t kAllChannels = -1;

} // namespace fv
