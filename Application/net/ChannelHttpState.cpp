#include "ChannelHttpState.h"

#include "SiteIcon.h"
#include "store/WholeFileWrite.h"

#include <charconv>
#include <ctime>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fv {
namespace {

// Longer values are no validators a server means seriously; they are not kept.
constexpr std::size_t kMaxValueLength = 1000;

constexpr std::string_view kUrlKey = "url";
constexpr std::string_view kEtagKey = "etag";
constexpr std::string_view kLastModifiedKey = "last-modified";
constexpr std::string_view kRetryKey = "retry-not-before";

// A value goes back to the server in a header line: it must not be able to end that line.
bool IsClean(std::string_view value) {
    if (value.size() > kMaxValueLength)
        return false;
    for (const char c : value) {
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f')
            return false;
    }
    return true;
}

} // namespace

ChannelHttpState LoadChannelHttpState(const std::filesystem::path& channelFolder) {
    ChannelHttpState state;
    std::ifstream file(channelFolder / kChannelHttpStateName, std::ios::binary);
    std::string line;
    while (std::getline(file, line)) {
        const std::size_t space = line.find(' ');
        if (space == std::string::npos)
            continue;
        const std::string_view key = std::string_view(line).substr(0, space);
        const std::string value = line.substr(space + 1);
        if (key == kUrlKey) {
            state.url = value;
        } else if (key == kRetryKey) {
            std::from_chars(value.data(), value.data() + value.size(), state.retryNotBefore);
        } else if (IsClean(value)) {
            if (key == kEtagKey)
                state.validators.etag = value;
            else if (key == kLastModifiedKey)
                state.validators.lastModified = value;
        }
    }
    return state;
}

bool SaveChannelHttpState(const std::filesystem::path& channelFolder, const ChannelHttpState& state) {
    const std::filesystem::path path = channelFolder / kChannelHttpStateName;
    if (state.empty()) {
        std::error_code error;
        std::filesystem::remove(path, error);
        return !error;
    }
    std::ostringstream text;
    if (IsClean(state.url))
        text << kUrlKey << ' ' << state.url << '\n';
    if (IsClean(state.validators.etag) && !state.validators.etag.empty())
        text << kEtagKey << ' ' << state.validators.etag << '\n';
    if (IsClean(state.validators.lastModified) && !state.validators.lastModified.empty())
        text << kLastModifiedKey << ' ' << state.validators.lastModified << '\n';
    if (state.retryNotBefore != 0)
        text << kRetryKey << ' ' << state.retryNotBefore << '\n';
    // Lost to a power cut, the state costs one full download of the document (or one request before the
    // time a server asked for): not worth a sync of its own per channel.
    return ReplaceFileContents(path, text.str(), WriteDurability::Unsynced);
}

std::int64_t SecondsNow() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

bool WaitsForServer(const ChannelHttpState& state, std::int64_t now) {
    return state.retryNotBefore > now && state.retryNotBefore - now <= kMaxRetryWaitSeconds;
}

DocumentValidators ValidatorsToSend(const ChannelHttpState& state, const std::string& url,
                                    const std::filesystem::path& documentPath) {
    if (state.url != url || !IsReadableFile(documentPath))
        return {};
    return state.validators;
}

} // namespace fv
