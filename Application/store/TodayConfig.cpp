/*
 * Translates between the seven bytes of today.conf and a TodayConfig. TodayConfigDamage is the one
 * judge of a valid record: loading decodes only bytes that pass it and otherwise hands out the
 * defaults. Saving first loads, just to learn whether the present file is damaged, and only then
 * encodes the fields in the same byte order and replaces the file.
 */
#include "TodayConfig.h"

#include "DeviceRoot.h"
#include "StorageLocation.h"
#include "WholeFileRead.h"
#include "WholeFileWrite.h"

#include <string>

namespace fv {

std::filesystem::path TodayConfigPath() {
    return ToHostPath(GetInstallDir() + u"\\" + std::u16string(kTodayConfigFileName));
}

std::string TodayConfigDamage(std::string_view bytes) {
    if (bytes.size() != kTodayConfigSize)
        return "it is " + std::to_string(bytes.size()) + " bytes long, not " + std::to_string(kTodayConfigSize);
    std::array<bool, 3> placed{};
    for (std::size_t line = 0; line < 3; ++line) {
        // Cast before comparing: where char is signed, byte 0xFF would be -1, pass the test below
        // and index placed out of range.
        const auto position = static_cast<std::uint8_t>(bytes[2 * line]);
        // Three values within 0 to 2 without a repeat are a permutation, so 2, 0, 2 fails at the
        // third line.
        if (position > 2 || placed[position])
            return "the line positions are not 0, 1 and 2";
        placed[position] = true;
    }
    // The odd offsets 1, 3 and 5 are the shown flags, 6 is bold.
    for (std::size_t at : {1, 3, 5, 6}) {
        if (static_cast<std::uint8_t>(bytes[at]) > 1)
            return "byte " + std::to_string(at) + " holds " + std::to_string(static_cast<std::uint8_t>(bytes[at])) +
                   ", not 0 or 1";
    }
    return {};
}

TodayConfig LoadTodayConfig(std::string* damage) {
    std::string bytes;
    // One byte more than a record is asked for, so that a longer file is noticed: 20 bytes on disk
    // arrive as 8 and fail the size check, while a limit of 7 would pass them as a whole record.
    const WholeFileRead read = ReadWholeFile(TodayConfigPath(), kTodayConfigSize + 1, bytes);
    // A missing file yields no problem text, which is what lets SaveTodayConfig create the first
    // one.
    const std::string problem = read == WholeFileRead::Unreadable ? "it cannot be read"
                                : read == WholeFileRead::Read     ? TodayConfigDamage(bytes)
                                                                  : std::string();
    if (damage != nullptr)
        *damage = problem;
    if (read != WholeFileRead::Read || !problem.empty())
        return TodayConfig{};
    TodayConfig config;
    for (std::size_t line = 0; line < 3; ++line) {
        config.position[line] = static_cast<std::uint8_t>(bytes[2 * line]);
        config.shown[line] = static_cast<std::uint8_t>(bytes[2 * line + 1]);
    }
    config.bold = static_cast<std::uint8_t>(bytes[6]);
    return config;
}

bool SaveTodayConfig(const TodayConfig& config) {
    std::string damage;
    LoadTodayConfig(&damage);
    if (!damage.empty())
        return false;
    std::string bytes;
    for (std::size_t line = 0; line < 3; ++line) {
        bytes.push_back(static_cast<char>(config.position[line]));
        bytes.push_back(static_cast<char>(config.shown[line]));
    }
    bytes.push_back(static_cast<char>(config.bold));
    EnsurePath(GetInstallDir());
    return ReplaceFileContents(TodayConfigPath(), bytes);
}

} // namespace fv
