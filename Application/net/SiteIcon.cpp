/*
 * Takes the site part of an address by looking at its slashes alone, and tests a file by opening
 * it and closing it again.
 */
#include "SiteIcon.h"

#include <algorithm>
#include <cstdio>

namespace fv {

std::u16string SiteRoot(std::u16string_view url, std::size_t limit) {
    std::size_t end = url.size();
    for (std::size_t i = 0; i < url.size(); ++i) {
        const bool slashBefore = i > 0 && url[i - 1] == u'/';
        const bool slashAfter = i + 1 < url.size() && url[i + 1] == u'/';
        if (url[i] == u'/' && !slashBefore && !slashAfter) {
            end = i;
            break;
        }
    }
    if (limit == 0)
        return {};
    std::u16string root(url.substr(0, end));
    if (root.size() >= limit) {
        root.resize(limit - 1);
        // With limit 8 a longer root keeps seven characters, the last three dots; limits 2 to 4
        // leave dots alone, limit 1 nothing.
        const std::size_t dots = std::min<std::size_t>(3, root.size());
        root.replace(root.size() - dots, dots, dots, u'.');
    }
    return root;
}

bool IsReadableFile(const std::filesystem::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::fclose(file);
    return true;
}

} // namespace fv
