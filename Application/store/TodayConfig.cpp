#include "TodayConfig.h"

#include "DeviceRoot.h"
#include "StorageLocation.h"
#include "WholeFileWrite.h"

#include <fstream>
#include <string>

namespace fv {
namespace {

std::filesystem::path TodayConfigPath() {
    return ToHostPath(GetInstallDir() + u"\\" + std::u16string(kTodayConfigFileName));
}

} // namespace

TodayConfig LoadTodayConfig() {
    std::ifstream file(TodayConfigPath(), std::ios::binary);
    std::array<char, kTodayConfigSize> bytes{};
    if (!file.read(bytes.data(), bytes.size()))
        return TodayConfig{};
    TodayConfig config;
    for (std::size_t line = 0; line < 3; ++line) {
        config.position[line] = static_cast<std::uint8_t>(bytes[2 * line]);
        config.shown[line] = bytes[2 * line + 1] == 1 ? 1 : 0;
    }
    config.bold = bytes[6] == 1 ? 1 : 0;
    return config;
}

bool SaveTodayConfig(const TodayConfig& config) {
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
