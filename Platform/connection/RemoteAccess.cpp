/*
 * Splits an environment variable into names at each semicolon, on every call, and gives an empty
 * list when it is unset.
 */
#include "RemoteAccess.h"

#include "text/CodePages.h"

#include <cstdlib>
#include <string_view>

namespace fv {

std::vector<std::u16string> RemoteAccessConnections() {
    std::vector<std::u16string> names;
    const char* setting = std::getenv("FEEDVOLTA_REMOTE_ACCESS");
    if (setting == nullptr)
        return names;
    std::string_view rest = setting;
    while (!rest.empty()) {
        const std::size_t end = rest.find(';');
        const std::string_view name = rest.substr(0, end);
        // Empty pieces are skipped: "A;;B;" gives A and B.
        if (!name.empty())
            names.push_back(utf8Decode(name));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return names;
}

} // namespace fv
