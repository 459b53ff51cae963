/*
 * Reads the mains state from the supply folders and copies it into a registry value.
 * MainsPowerOnline gives three answers (on, off, unknown); KeepCradledWithMainsPower writes only
 * for the first two, and only when the stored value differs.
 */
#include "PowerSupply.h"

#include "registry/Registry.h"

#include <fstream>
#include <string>

namespace fv {
namespace {

constexpr std::u16string_view kHardwareStateKey = u"System\\State\\Hardware";
constexpr std::u16string_view kCradledValue = u"Cradled";

// A file that cannot be opened gives an empty line, which matches neither "Mains" nor "1".
std::string FirstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

} // namespace

std::optional<bool> MainsPowerOnline(const std::filesystem::path& folder) {
    std::optional<bool> online;
    bool anySupply = false;
    std::error_code error;
    for (const auto& supply : std::filesystem::directory_iterator(folder, error)) {
        anySupply = true;
        if (FirstLine(supply.path() / "type") != "Mains")
            continue;
        // One online mains supply is enough: for supplies reading 0, 1, 0 the result goes false,
        // true, true.
        online = online.value_or(false) || FirstLine(supply.path() / "online") == "1";
    }
    // A folder that cannot be opened ends the loop at once and so counts as listing no supply.
    if (!anySupply)
        return true;
    return online;
}

bool KeepCradledWithMainsPower(const std::filesystem::path& folder) {
    const std::optional<bool> online = MainsPowerOnline(folder);
    if (!online)
        return false;
    std::uint32_t stored = 0;
    const std::uint32_t wanted = *online ? 1 : 0;
    if (GetDword(RegistryRoot::LocalMachine, kHardwareStateKey, kCradledValue, stored) && stored == wanted)
        return false;
    return SetDword(RegistryRoot::LocalMachine, kHardwareStateKey, kCradledValue, wanted);
}

} // namespace fv
