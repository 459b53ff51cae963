/*
 * Reads the status from the environment on each call and falls back to Connected when it is unset,
 * empty or not a number that fits.
 */
#include "ConnectionManager.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace fv {

std::uint32_t EstablishConnection() {
    const char* setting = std::getenv("FEEDVOLTA_CONNECTION_STATUS");
    if (setting == nullptr || *setting == '\0')
        return kConnectionStatusConnected;
    char* end = nullptr;
    errno = 0;
    // Base 0 also reads a leading 0 as octal: "010" gives 8.
    const unsigned long status = std::strtoul(setting, &end, 0);
    if (errno != 0 || *end != '\0' || status > std::numeric_limits<std::uint32_t>::max())
        return kConnectionStatusConnected;
    return static_cast<std::uint32_t>(status);
}

} // namespace fv
