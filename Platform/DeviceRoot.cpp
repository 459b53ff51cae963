#include "DeviceRoot.h"

#include "text/CodePages.h"

#include <cstdlib>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace fv {
namespace {

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// $HOME, or the home folder of the user's account when HOME is not set.
std::filesystem::path homeFolder() {
    std::string home = environmentValue("HOME");
    if (!home.empty())
        return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return std::filesystem::current_path();
}

} // namespace

std::filesystem::path DeviceRoot() {
    const std::string overridden = environmentValue("FEEDVOLTA_DEVICE_ROOT");
    if (!overridden.empty())
        return overridden;
    std::filesystem::path dataHome = environmentValue("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is invalid and ignored, as the base-directory convention requires.
    if (dataHome.empty() || dataHome.is_relative())
        dataHome = homeFolder() / ".local" / "share";
    return dataHome / "feedVolta" / "device";
}

std::filesystem::path ToHostPath(std::u16string_view devicePath) {
    std::filesystem::path host = DeviceRoot();
    std::size_t start = 0;
    while (start <= devicePath.size()) {
        // A forward slash separates components too, or "a/../.." would reach the host as a path that
        // climbs out of the root.
        std::size_t end = devicePath.find_first_of(u"\\/", start);
        if (end == std::u16string_view::npos)
            end = devicePath.size();
        const std::u16string_view component = devicePath.substr(start, end - start);
        if (!component.empty() && component != u"." && component != u"..")
            host /= utf8Encode(component);
        start = end + 1;
    }
    return host;
}

} // namespace fv
