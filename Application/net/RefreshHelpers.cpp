/*
 * Decides when a channel is due and cuts a url down to its site's root. The due test rests on
 * whole minutes between two file times. Nothing here keeps state between calls.
 */
#include "RefreshHelpers.h"

#include <algorithm>
#include <cstdio>

namespace fv {
namespace {

std::int64_t FileTimeOf(const SystemTime& time) {
    FileTime fileTime = 0;
    if (!SystemTimeToFileTime(time, fileTime))
        return 0;
    return static_cast<std::int64_t>(fileTime);
}

} // namespace

std::int64_t minutesBetween(const SystemTime& earlier, const SystemTime& later) {
    // Signed values let the difference go negative when later comes first.
    const std::int64_t difference = FileTimeOf(later) - FileTimeOf(earlier);
    const std::int64_t seconds = difference / static_cast<std::int64_t>(kFileTimePerSecond);
    return seconds / 60;
}

bool isDue(const ChannelRecord& channel, const SystemTime& now) {
    const std::int64_t elapsed = minutesBetween(channel.lastRefresh, now);
    const std::int32_t interval = channel.refreshInterval != 0 ? channel.refreshInterval : channel.lastTtl;
    // With an interval of 60, 60 whole minutes are not enough but 61 are. A last refresh a minute
    // or more in the future also counts as due.
    return channel.lastRefresh.year == 0 || elapsed < 0 || elapsed > interval;
}

std::u16string siteRoot(std::u16string_view url, std::size_t limit) {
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
        const std::size_t dots = std::min<std::size_t>(3, root.size());
        root.replace(root.size() - dots, dots, dots, u'.');
    }
    return root;
}

bool fileExists(const std::filesystem::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::fclose(file);
    return true;
}

} // namespace fv
