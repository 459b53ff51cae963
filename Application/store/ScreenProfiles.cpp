/*
 * Finds a screen by its exact, case-sensitive name in a small table whose first entry, vga, is the
 * fallback.
 */
#include "ScreenProfiles.h"

#include <cstdlib>

namespace fv {
namespace {

constexpr ScreenProfile kScreens[] = {
    {"vga", 480, 640, 192},
    {"qvga", 240, 320, 96},
    {"square", 240, 240, 96},
    {"landscape", 320, 240, 96},
};

} // namespace

const ScreenProfile& ScreenProfileNamed(std::string_view name, bool* known) {
    for (const ScreenProfile& screen : kScreens) {
        if (name == screen.name) {
            if (known != nullptr)
                *known = true;
            return screen;
        }
    }
    // An empty name counts as known, because it means that no screen was asked for.
    if (known != nullptr)
        *known = name.empty();
    return kScreens[0];
}

std::string_view ScreenProfileNameFromEnvironment() {
    const char* name = std::getenv("FEEDVOLTA_PROFILE");
    // The view points at the environment's own storage, so it should be used before the variable
    // is changed.
    return name != nullptr ? name : "";
}

} // namespace fv
