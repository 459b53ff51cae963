#pragma once

#include <filesystem>
#include <optional>

namespace fv {

// The machine's power supplies as the kernel lists them (/sys/class/power_supply): whether a mains supply
// (AC adapter, docking station) is online. A machine that lists no supply at all (a desktop, a virtual
// machine) always runs on mains power; none when it lists batteries but no mains supply.
inline constexpr const char* kPowerSupplyFolder = "/sys/class/power_supply";
std::optional<bool> MainsPowerOnline(const std::filesystem::path& folder = kPowerSupplyFolder);

// A laptop on its mains adapter, or a desktop, stands for the handheld in its cradle: the registry value
// "Cradled" under "System\State\Hardware" follows mains power where it is known, and stays as it is
// otherwise. True when the value was changed.
bool KeepCradledWithMainsPower(const std::filesystem::path& folder = kPowerSupplyFolder);

} // namespace fv
