#pragma once

#include <filesystem>
#include <optional>

namespace fv {

// The machine's power supplies as the kernel lists them (/sys/class/power_supply): whether a mains supply
// (AC adapter, docking station) is online. None when the machine reports no mains supply at all, as
// desktops and containers often do.
inline constexpr const char* kPowerSupplyFolder = "/sys/class/power_supply";
std::optional<bool> MainsPowerOnline(const std::filesystem::path& folder = kPowerSupplyFolder);

// A laptop on its mains adapter stands for the handheld in its cradle: the registry value "Cradled"
// under "System\State\Hardware" follows the mains supply where the machine reports one, and stays as it
// is otherwise. True when the value was changed.
bool KeepCradledWithMainsPower(const std::filesystem::path& folder = kPowerSupplyFolder);

} // namespace fv
