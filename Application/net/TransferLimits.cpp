/*
 * Starts from the built-in defaults, lets the registry replace them one value at a time, and looks
 * up the size bound by download kind.
 */
#include "TransferLimits.h"

#include "registry/Registry.h"
#include "store/StorageLocation.h"

namespace fv {
namespace {

void TakeLimit(std::u16string_view name, std::int64_t& limit) {
    std::uint32_t value = 0;
    // Zero counts as missing, so limit keeps the default it came in with; the unsigned 32-bit
    // value widens without turning negative.
    if (GetDword(RegistryRoot::LocalMachine, kProgramKey, name, value) && value != 0)
        limit = value;
}

} // namespace

std::int64_t TransferLimits::bytesFor(DownloadKind kind) const {
    switch (kind) {
    case DownloadKind::Document:
        return documentBytes;
    case DownloadKind::Picture:
        return pictureBytes;
    case DownloadKind::Icon:
        return iconBytes;
    }
    // Reached for a value outside the enumeration.
    return documentBytes;
}

TransferLimits TransferLimitsFromRegistry() {
    TransferLimits limits;
    TakeLimit(kDocumentSizeLimitValue, limits.documentBytes);
    TakeLimit(kPictureSizeLimitValue, limits.pictureBytes);
    TakeLimit(kIconSizeLimitValue, limits.iconBytes);
    TakeLimit(kTransferTimeLimitValue, limits.transferSeconds);
    TakeLimit(kSimultaneousDownloadsValue, limits.simultaneousDownloads);
    return limits;
}

} // namespace fv
