#pragma once

#include <filesystem>
#include <string_view>

namespace fv {

// The folder that stands for the handheld's file system: FEEDVOLTA_DEVICE_ROOT when set, otherwise
// $XDG_DATA_HOME/feedVolta/device (~/.local/share/feedVolta/device).
std::filesystem::path DeviceRoot();

// Maps a device path such as "\Program Files\feedVolta\setting.conf" to the host file under the device
// root. Backslashes become directory separators; "." and ".." components are dropped so that a device
// path can never leave the device root.
std::filesystem::path ToHostPath(std::u16string_view devicePath);

} // namespace fv
