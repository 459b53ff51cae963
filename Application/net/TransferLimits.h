#pragma once

#include <cstdint>
#include <string_view>

namespace fv {

// What a download is for: each kind has its own size limit.
enum class DownloadKind : std::uint8_t {
    Document, // a channel's feed document
    Picture,  // a picture of an item
    Icon,     // the site's favicon.ico
};

// HKEY_LOCAL_MACHINE values under the program's key bounding what a feed can make the program download:
// the size of each kind in bytes and the length of one transfer in seconds. A missing or zero value
// leaves the default in force.
inline constexpr std::u16string_view kDocumentSizeLimitValue = u"Feed Size Limit";
inline constexpr std::u16string_view kPictureSizeLimitValue = u"Picture Size Limit";
inline constexpr std::u16string_view kIconSizeLimitValue = u"Icon Size Limit";
inline constexpr std::u16string_view kTransferTimeLimitValue = u"Transfer Time Limit";
// How many downloads a refresh keeps going at once.
inline constexpr std::u16string_view kSimultaneousDownloadsValue = u"Simultaneous Downloads";

// Never more downloads than this at once to one host (scheme, host and port), whatever the setting.
inline constexpr int kDownloadsPerHost = 2;

// The bounds of every download of a fetcher. A transfer over a size, or still going after the time
// (however slowly its bytes come), is stopped and counts as failed. A refresh runs at most
// simultaneousDownloads of them at once.
struct TransferLimits {
    std::int64_t documentBytes = 64 * 1024 * 1024;
    std::int64_t pictureBytes = 16 * 1024 * 1024;
    std::int64_t iconBytes = 1024 * 1024;
    std::int64_t transferSeconds = 5 * 60;
    std::int64_t simultaneousDownloads = 64;

    std::int64_t bytesFor(DownloadKind kind) const;
};

// The limits as the registry sets them, with the defaults for what it leaves out.
TransferLimits TransferLimitsFromRegistry();

} // namespace fv
